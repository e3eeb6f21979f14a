// The base every set page stands on, whatever state it keeps: the shop, the reload flag and the stored record
// read once at mount, the board started from the stored positions, and then (after the page's own effects)
// the board's events from other instances, the resume of unfinished sets and the display addresses.
import { useEffect, useState } from 'react';
import { useStore } from '@core/session/store';
import { consumeReloadFlag } from '@core/shop/usePageMemory';
import { isSafeGroupId, type SetEngine, type SetPositionTask } from '../setEngine';
import { useBoard, useDisplayUrls, useSharedBoard, type SharedBoardEvents } from './hooks';
import { readJsonKey, restoredTasks } from './setPageState';

/** What the page starts from: the reload flag and the stored record (empty when not kept). */
export interface SetPageStart {
  reload: boolean;
  stored: Record<string, any>;
  /** The stored params, raw. */
  params: Record<string, unknown>;
}

export interface SetPageBaseProfile {
  engine: SetEngine;
  galleryDir: string;
  /** The session key of the stored record (pictures, analysis, prompt, positions). */
  recordKey: string;
  /** The stored record is not read after a reload (positions never are). */
  recordDroppedOnReload?: boolean;
  /** What a reload clears before anything is read. */
  onReload?: () => void;
  /** The shown set's group id survives a reload. */
  groupKeptOnReload?: boolean;
  /** The session key of the params. */
  paramsKey: string;
  /** The params and the set title are written with the record. */
  paramsWithRecord?: boolean;
  /** A stored position as the page takes it back (default: as stored). */
  restoreTask?: (task: SetPositionTask) => SetPositionTask;
  /** Events of other instances of the page, and of the end of a run. */
  shared?: SharedBoardEvents;
}

/** The shop, the start read once at mount, and the board (started from the stored positions). */
export function useSetPageStart(profile: SetPageBaseProfile) {
  const { engine } = profile;
  const shop = useStore((s) => s.currentProject);
  const [start] = useState<SetPageStart>(() => {
    const reload = consumeReloadFlag();
    if (reload) profile.onReload?.();
    const stored = reload && profile.recordDroppedOnReload ? {} : readJsonKey(profile.recordKey);
    return { reload, stored, params: readJsonKey(profile.paramsKey) };
  });

  // The board of a new document starts from the stored positions (none after a reload).
  useState(() => {
    const b = engine.board.get();
    if (b.tasks.length === 0 && !b.generating) {
      const s0 = start.stored;
      const group = isSafeGroupId(s0.taskGroupId) ? s0.taskGroupId : null;
      const restored = restoredTasks(s0.tasks);
      engine.board.set({
        tasks: start.reload ? [] : profile.restoreTask ? restored.map(profile.restoreTask) : restored,
        groupId: start.reload && !profile.groupKeptOnReload ? null : group,
        ...(profile.paramsWithRecord
          ? { title: (typeof s0.currentSetTitle === 'string' && s0.currentSetTitle) || undefined }
          : {}),
      });
    }
    return null;
  });
  const board = useBoard(engine.board);
  return {
    engine,
    rootPath: shop?.rootPath ?? '',
    storeName: shop?.name ?? '',
    start,
    board,
    tasks: board.tasks,
  };
}

/**
 * The board's life beside the page: other instances and the end of a run, the unfinished sets of earlier
 * documents and the waiting positions of the shown set, and the display addresses of saved versions.
 */
export function useSetPageBoard(profile: SetPageBaseProfile, tasks: SetPositionTask[], rootPath: string) {
  const { engine } = profile;
  useSharedBoard(engine.board, profile.shared);
  useEffect(() => engine.resumeOpenSets(), [engine]);
  useEffect(() => {
    engine.resume(tasks, rootPath || undefined);
  }, [engine, tasks, rootPath]);
  const [displayUrls, changeUrls] = useDisplayUrls(tasks, rootPath, profile.galleryDir);
  return { displayUrls, changeUrls };
}
