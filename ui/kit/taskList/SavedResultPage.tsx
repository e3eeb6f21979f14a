// A result-list page whose cards are saved results: its layout, its gallery panel (which reloads with the
// page's gallery key and takes a picture in as a finished card) and its dialogs, with each card titled by
// the page's own field.
import type { ReactNode } from 'react';
import { ToolGallery, type ToolGalleryProps } from '@kit/tools/ToolGallery';
import { ResultListLayout } from './ResultCards';
import { ResultDialogs } from './ResultDialogs';
import type { ResultDialogState } from './useResultDialogs';

export interface SavedResultPageState<T> {
  reset: () => void;
  dialogs: ResultDialogState<T>;
  galleryKey: number;
  importResult: (url: string, path: string | undefined) => void;
  shownUrl: (task: T) => string;
}

export function SavedResultPage<T>(props: {
  page: SavedResultPageState<T>;
  title: string;
  refreshTip: string;
  operation: ReactNode;
  results: ReactNode;
  gallery: Omit<ToolGalleryProps, 'onEditImage'>;
  /** A card's title (its large view is titled "查看大图" while it has none). */
  titleOf: (task: T) => string;
  onRegenerate: (task: T, text: string) => void;
  helpWidth: number;
  helpText: string;
}) {
  const { page, gallery, titleOf, onRegenerate, helpWidth, helpText, ...layout } = props;
  const { dialogs } = page;
  return (
    <>
      <ResultListLayout
        {...layout}
        onRefresh={page.reset}
        onHelp={dialogs.openHelp}
        gallery={<ToolGallery key={page.galleryKey} {...gallery} onEditImage={page.importResult} />}
      />
      <ResultDialogs
        dialogs={dialogs}
        previewOf={(t) => ({ title: titleOf(t) || '查看大图', url: page.shownUrl(t) })}
        editTitle={(dialogs.editing && titleOf(dialogs.editing.task)) || ''}
        onRegenerate={onRegenerate}
        helpWidth={helpWidth}
        helpText={helpText}
      />
    </>
  );
}
