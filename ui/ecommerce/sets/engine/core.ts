// What the parts of one set engine share: the profile and its strategies, the board, the task ids the
// engine waits for or has finished, its claims on their saves, the page's set files and unfinished sets.
import type { PollOptions } from '@core/tasks/pollTask';
import { createSaveClaims } from '@core/tasks/taskLedger';
import { emitGalleryUpdated } from '@media/fileSystem';
import {
  buildSetImageFileName,
  compareSlots,
  readManifestFile,
  setManifestFileName,
  upsertInStep,
  upsertSetManifest,
  type SetFileStep,
  type SetFileTarget,
  type SetManifest,
  type SetSlot,
} from '@media/galleryNaming';
import { createBackground, createBoard } from './board';
import { isPointsError } from './helpers';
import { createOpenSets, type OpenSets } from './openSets';
import { choosePolicies, type EnginePolicies } from './policies';
import type { BackgroundSet, BackgroundSets, SetBoard, SetEngineProfile, SetPositionTask } from './types';

export interface EngineCore {
  readonly profile: SetEngineProfile;
  readonly policies: EnginePolicies;
  readonly board: SetBoard;
  readonly background: BackgroundSets;
  setBackground(fn: (list: BackgroundSet[]) => BackgroundSet[]): void;
  readonly categoryPath: string;
  /** Task ids whose result a part of this engine saves now. */
  readonly handled: Set<string>;
  /** The results a wait of this engine finished, by task id (for a board that shows them later). */
  readonly finished: Map<string, { groupId: string; apply: (t: SetPositionTask) => SetPositionTask }>;
  readonly resumed: Set<string>;
  /** Placeholder ids of lost receipts that a run of this document is looking up. */
  readonly reconciling: Set<string>;
  /** Placeholder ids of restored positions already being looked up. */
  readonly restoredTemp: Set<string>;
  /** The engine's claims on its tasks' saves (they end with the document, or with `dispose`). */
  readonly claims: ReturnType<typeof createSaveClaims>;
  readonly openSets: OpenSets;
  /** Log tags: general, run, save and inpaint. */
  readonly tag: string;
  readonly runTag: string;
  readonly saveTag: string;
  readonly inpaintTag: string;
  /** Waits of runs and resumes, and of regenerations. */
  readonly pollOptions: PollOptions;
  readonly regenPoll: PollOptions;
  readonly fileNameOf: (title: string, label: string, seq: number, ext: string) => string;
  runCounter: number;
  lastRunGroupId: string | null;
  disposed: boolean;
  openSetsResumed: boolean;
  submitting: boolean;
  rootOf(root?: string): string;
  target(rootPath: string, groupId: string, announce?: boolean): SetFileTarget;
  /** One slot upsert over the set file's header (a slot update passes only the fields it changes). */
  updateManifest(
    rootPath: string,
    groupId: string,
    header: Partial<SetManifest>,
    slot?: SetSlot,
    step?: SetFileStep,
  ): Promise<SetManifest>;
  readManifest(rootPath: string, groupId: string): Promise<SetManifest | null>;
  /** A slot update that answers whether it was written (a failure is logged). */
  slotUpdate(rootPath: string, groupId: string, slot: SetSlot, step?: SetFileStep): Promise<boolean>;
  /** Applies a change to a position of the board while the board shows that set. */
  patchBoard(groupId: string, positionId: string, fn: (t: SetPositionTask) => SetPositionTask): void;
  /** The engine saves this result itself: the runtime leaves it alone while this document lives. */
  claim(taskId: string): void;
  /** Hands an error text that asks for points to the page. */
  reportServiceError(message: string): void;
}

export function createCore(profile: SetEngineProfile): EngineCore {
  const policies = choosePolicies(profile);
  const categoryPath = `gallery/${profile.galleryDir}`;
  const compare = profile.compareSlots ?? compareSlots;
  const { background, setBackground } = createBackground();
  const tag = profile.logTag;
  const core: EngineCore = {
    profile,
    policies,
    board: createBoard(profile.persist),
    background,
    setBackground,
    categoryPath,
    handled: new Set<string>(),
    finished: new Map(),
    resumed: new Set<string>(),
    reconciling: new Set<string>(),
    restoredTemp: new Set<string>(),
    claims: createSaveClaims(),
    openSets: createOpenSets(profile.pageKey),
    tag,
    runTag: profile.runLogTag ?? tag,
    saveTag: profile.saveLogTag ?? tag,
    inpaintTag: profile.inpaintLogTag ?? tag,
    pollOptions: profile.pollOptions ?? { timeoutMs: 300000, intervalMs: 2500, preferWebSocket: false },
    regenPoll: profile.regeneratePollOptions ?? {
      timeoutMs: 300000,
      intervalMs: 2500,
      preferWebSocket: true,
    },
    fileNameOf: profile.fileName ?? buildSetImageFileName,
    runCounter: 0,
    lastRunGroupId: null,
    disposed: false,
    openSetsResumed: false,
    submitting: false,
    rootOf: (root) => (root && root.trim() ? root : profile.fallbackRoot),
    target: (rootPath, groupId, announce = policies.announce.everyWrite) => ({
      rootPath,
      galleryDir: profile.galleryDir,
      groupId,
      taskType: profile.taskType,
      announce,
    }),
    updateManifest(rootPath, groupId, header, slot, step) {
      if (core.disposed) return Promise.reject(new Error('engine disposed'));
      const update = { ...core.target(rootPath, groupId), header, slot, compare };
      return step ? upsertInStep(step, update) : upsertSetManifest(update);
    },
    async readManifest(rootPath, groupId) {
      const m = await readManifestFile(rootPath, categoryPath, setManifestFileName(groupId));
      return m ? ({ ...m, images: Array.isArray(m.images) ? m.images : [] } as unknown as SetManifest) : null;
    },
    async slotUpdate(rootPath, groupId, slot, step) {
      try {
        await core.updateManifest(rootPath, groupId, { groupId }, slot, step);
        if (policies.announce.runSlots) {
          // The set's own announcement: the manifest's name, after a run's slot update that succeeded.
          emitGalleryUpdated({
            rootPath,
            tab: 'gallery',
            category: profile.galleryDir,
            path: setManifestFileName(groupId),
          });
        }
        return true;
      } catch (e) {
        console.warn(`${tag} 更新套图槽位失败:`, slot.positionId, groupId, e);
        return false;
      }
    },
    patchBoard(groupId, positionId, fn) {
      if (core.disposed || core.board.get().groupId !== groupId) return;
      core.board.update((tasks) => tasks.map((t) => (t.positionId === positionId ? fn(t) : t)));
    },
    claim(taskId) {
      core.handled.add(taskId);
      core.resumed.add(taskId);
      core.claims.claim(taskId);
    },
    reportServiceError(message) {
      if (isPointsError(message)) profile.onServiceError?.(message);
    },
  };
  return core;
}
