// The page's life: waiting entries restored from page memory go back to their watchers; the page reset.
import { sessionStore } from '@core/session/storage';
import { pageReset } from '@core/shop/usePageMemory';
import { entriesToReattach } from '../pageModel';
import { RESET_MARK_KEY } from '../pageKeys';
import type { TaskKind, VideoPageTask } from '../pageTypes';
import { PAGE_KEY, PRODUCT_IMAGES_KEY, REFERENCE_VIDEOS_KEY, REF_IMAGES_KEY, pv } from '../productVideoStore';
import { watched } from './assetTasks';
import { watchVideoTask } from './clips';
import { reattachKeyframes } from './keyframes';
import { watchMusicTask, watchSpeechTask } from './audio';

/**
 * Entries restored from page memory that still wait go back to the watcher of their own kind; keyframes
 * still drawn go back to theirs.
 */
export function reattachWaitingEntries(): void {
  reattachKeyframes();
  const watchers: Record<TaskKind, (e: VideoPageTask) => Promise<void>> = {
    video: watchVideoTask,
    speech: watchSpeechTask,
    music: watchMusicTask,
  };
  for (const { entry, kind } of entriesToReattach(pv().tasks, watched)) {
    watched.add(String(entry.id));
    void watchers[kind](entry);
  }
}

export function handleReset(reload: () => void = () => window.location.reload()): void {
  for (const k of [PRODUCT_IMAGES_KEY, REF_IMAGES_KEY, REFERENCE_VIDEOS_KEY]) sessionStore.remove(k);
  // The global reset keeps the persisted running tasks, so every page's waiting resumes after the reload.
  pageReset({ global: true, pageKeys: [PAGE_KEY] });
  // The reload that follows restores nothing of this page, whatever the page still writes until it unloads.
  sessionStore.set(RESET_MARK_KEY, '1');
  reload();
}
