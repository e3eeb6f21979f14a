// The dialog state of a result-list page: the card menu at the pointer, the result shown large, the prompt
// being edited and the help.
import { useState, type MouseEvent } from 'react';
import { saveUrlToMaterial, saveUrlToWork } from '@media/fileSaver';
import type { GalleryMenuEntry } from '@media/gallery/galleryContextMenu';
import type { PointerMenuState } from '@media/gallery/PointerMenu';
import { pageMessage } from './pageMessage';
import { pointerAt, resultMenuEntries, resultRecord, type ResultRecordInput } from './resultMenu';
import { REMOVED_TEXT } from './taskList';

export interface PromptEdit<T> {
  task: T;
  text: string;
}

/** A result card as its menu needs it. */
export interface ResultCard {
  record: ResultRecordInput;
  rootPath: string;
  /** The address the card shows (what is sent to the materials or works library). */
  shownUrl: string;
  /** The prompt the editor opens with. */
  prompt: string;
  /** Takes the card out of its list (its files stay). */
  remove: () => void;
  /** The page's own entries after the shared ones. */
  extra?: GalleryMenuEntry[];
}

export function useResultDialogs<T>() {
  const [menu, setMenu] = useState<PointerMenuState | null>(null);
  const [preview, setPreview] = useState<T | null>(null);
  const [editing, setEditing] = useState<PromptEdit<T> | null>(null);
  const [helpOpen, setHelpOpen] = useState(false);
  /** Opens the menu of a right click (the browser's own menu stays shut). */
  const openMenu = (e: MouseEvent, items: GalleryMenuEntry[]) => {
    e.preventDefault();
    setMenu({ ...pointerAt(e), items });
  };
  return {
    menu,
    openMenu,
    /**
     * Opens a result card's menu: the gallery's entries of its record, its large view, its prompt editor
     * and its removal from the list.
     */
    openCardMenu: (e: MouseEvent, task: T, card: ResultCard) =>
      openMenu(e, [
        ...resultMenuEntries({
          record: resultRecord(card.record),
          rootPath: card.rootPath,
          shownUrl: card.shownUrl,
          sendToMaterial: saveUrlToMaterial,
          sendToWork: saveUrlToWork,
          onPreview: () => setPreview(task),
          onEditPrompt: () => setEditing({ task, text: card.prompt }),
          onDelete: () => {
            card.remove();
            pageMessage.success(REMOVED_TEXT);
          },
        }),
        ...(card.extra ?? []),
      ]),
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
