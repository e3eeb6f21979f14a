// The cards of pages whose results are saved pictures (buyer show, white background): a gallery picture
// taken in as a finished card, and the view of a card its menu needs.
import { labelledResultName } from '@core/shop/fileNames';
import type { GalleryMenuEntry } from '@media/gallery/galleryContextMenu';
import { pageMessage } from './pageMessage';
import { importedResult } from './resultActions';
import { galleryEntryId, type SavedResultTask, type TaskListSlice } from './taskList';
import type { ResultCard } from './useResultDialogs';

/** A gallery picture appended to the list as a finished card with the page's own `fields`, and said. */
export function importIntoList<T extends SavedResultTask>(
  list: Pick<TaskListSlice<T>, 'setTasks'>,
  fields: Omit<T, 'id' | 'status' | 'imageUrl' | 'localPath'>,
  at: { root: string; url: string; path: string | undefined },
): void {
  list.setTasks((l) => [
    ...l,
    { id: galleryEntryId(), ...fields, status: 'success', ...importedResult(at.root, at.url, at.path) } as T,
  ]);
  pageMessage.success('已添加到生成结果区');
}

/** The menu's view of a card whose picture is saved into `folder`, named after `name` while it is not. */
export function savedResultCard(
  task: SavedResultTask,
  o: {
    folder: string;
    name: string;
    root: string;
    shownUrl: string;
    remove: () => void;
    extra?: GalleryMenuEntry[];
  },
): ResultCard {
  return {
    record: {
      id: task.id,
      savedPath: task.localPath,
      folder: o.folder,
      fallbackName: labelledResultName(o.name, task.id),
      url: task.imageUrl,
    },
    rootPath: o.root,
    shownUrl: o.shownUrl,
    prompt: task.prompt,
    remove: o.remove,
    extra: o.extra,
  };
}
