// The dialog state of a result-list page: the card menu at the pointer, the result shown large, the prompt
// being edited and the help.
import { useState, type MouseEvent } from 'react';
import type { GalleryMenuEntry } from '@media/gallery/galleryContextMenu';
import type { PointerMenuState } from '@media/gallery/PointerMenu';
import { pointerAt } from './resultMenu';

export interface PromptEdit<T> {
  task: T;
  text: string;
}

export function useResultDialogs<T>() {
  const [menu, setMenu] = useState<PointerMenuState | null>(null);
  const [preview, setPreview] = useState<T | null>(null);
  const [editing, setEditing] = useState<PromptEdit<T> | null>(null);
  const [helpOpen, setHelpOpen] = useState(false);
  return {
    menu,
    /** Opens the menu of a right click (the browser's own menu stays shut). */
    openMenu: (e: MouseEvent, items: GalleryMenuEntry[]) => {
      e.preventDefault();
      setMenu({ ...pointerAt(e), items });
    },
    closeMenu: () => setMenu(null),
    preview,
    setPreview,
    editing,
    setEditing,
    /** Opens the prompt editor of a card with its text. */
    edit: (task: T, text: string) => setEditing({ task, text }),
    helpOpen,
    openHelp: () => setHelpOpen(true),
    closeHelp: () => setHelpOpen(false),
    /** Closes the large view and the editor (a page reset). */
    clear: () => {
      setEditing(null);
      setPreview(null);
    },
  };
}

export type ResultDialogState<T> = ReturnType<typeof useResultDialogs<T>>;
