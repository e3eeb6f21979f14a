// The records, the profile and the requests of the set engine, and the engine's own face.
import type { SubmitTaskInput } from '@core/tasks/unifiedSubmit';
import type { PollOptions } from '@core/tasks/pollTask';
import type { PngMetadata } from '@media/fileSystem';
import type { SetManifest, SetSlot, SetTitleParts } from '@media/galleryNaming';
import type { LayoutAssignment } from '../setLayoutPlan';

// Records.
export type PositionStatus = 'idle' | 'queued' | 'running' | 'success' | 'failed' | 'unconfirmed';

export interface ResultVersion {
  /** Display address; empty once the file is saved locally (it is rebuilt from `localPath`). */
  url: string;
  localPath?: string;
  /** The service's result address when the file was not saved. */
  originUrl?: string;
  createdAt: string;
  prompt: string;
  fileName?: string;
}

export interface SetPositionTask {
  positionId: string;
  positionLabel: string;
  /** Decimal text; empty when the submission failed. */
  taskId: string;
  status: PositionStatus;
  versions: ResultVersion[];
  currentVersion: number;
  prompt: string;
  layout?: LayoutAssignment;
  error?: string;
  regenerating?: boolean;
  /** Placeholder id of a submission whose reply was lost (status "unconfirmed"). */
  tempId?: string;
}

/** One position of a run, in set order (its sequence number is its place, from 1). */
export interface SetPosition {
  positionId: string;
  positionLabel: string;
  layout?: LayoutAssignment;
}

export interface PositionContext {
  groupId: string;
  seq: number;
  title: string;
}

/** The slice of a position's saved-image metadata that the engine fills in. */
export interface MetadataContext extends PositionContext {
  prompt: string;
  layout?: LayoutAssignment;
  regenerated: boolean;
}

export type DownloadFallback = 'remote-url' | 'base64-or-fail';
/**
 * What an inpainted picture's registration does: "delete-unregistered" deletes a new file that cannot be
 * registered; "check-folder" refuses a file saved outside the set's folder, looks for the set when none is
 * open, and never deletes.
 */
export type InpaintPolicy = 'delete-unregistered' | 'check-folder';
/**
 * "保存到作品库" of a set without slots: "register-each" registers each image as it is saved;
 * "resave-all" saves every successful image anew, then writes all slots in one cycle.
 */
export type SaveAgainPolicy = 'register-each' | 'resave-all';
/** "never": the set file never announces itself (each saved image still does). */
export type AnnouncePolicy = 'every-write' | 'run-slots' | 'never';
/**
 * Names of saved images: "set-title" names them after the set's title, label and place; "store-name" as a
 * plain save of the shop (feature label, a running number and the shop name).
 */
export type NamingPolicy = 'set-title' | 'store-name';

/**
 * A regeneration where the set file is missing: "refuse" fails it (a set's pictures are only ever
 * replaced in place); "save-only" saves the picture as a run does and writes no set file; "new-set" saves
 * it under the shown set's group id (a new one when there is none) and writes that set file with the
 * request's header. The last two save where the page's runs save and show an unsaved result.
 */
export type RegeneratePolicy = 'refuse' | 'save-only' | 'new-set';

export interface SetEngineProfile {
  /** Key of the page's unfinished sets ("amq_open_sets:" + it). */
  pageKey: string;
  route: string;
  galleryDir: string;
  /** Task-type stamp of the manifest. */
  taskType: string;
  finalizedEvent: string;
  fallbackRoot: string;
  groupPrefix: string;
  /** Log tags: general, run, save and inpaint. */
  logTag: string;
  runLogTag?: string;
  saveLogTag?: string;
  inpaintLogTag?: string;
  /** When the manifest announces itself to the gallery panels. */
  announce?: AnnouncePolicy;
  /** What a run does when the download of an http(s) result fails. */
  downloadFallback?: DownloadFallback;
  inpaintPolicy?: InpaintPolicy;
  saveAgainPolicy?: SaveAgainPolicy;
  /** Slot order of the manifest. */
  compareSlots?: (a: SetSlot, b: SetSlot) => number;
  /** A set image's file name. */
  fileName?: (title: string, label: string, seq: number, ext: string) => string;
  naming?: NamingPolicy;
  /** Waits of runs and resumes. */
  pollOptions?: PollOptions;
  /** Waits of regenerations. */
  regeneratePollOptions?: PollOptions;
  /** Pause between two looks for a lost receipt, and how long to look. */
  reconcileIntervalMs?: number;
  reconcileLimitMs?: number;
  /** Writes the board wherever the page keeps it (session storage), at every change. */
  persist?: (state: BoardState) => void;
  /** Errors of the service (the insufficient-points dialog). */
  onServiceError?: (message: string) => void;
  /**
   * The saved-image metadata of a position that a loaded set still waits for, when this document did not
   * start its run (default: prompt, position, set and sequence fields with the task-type stamp).
   */
  slotMetadata?: (manifest: SetManifest, slot: SetSlot) => PngMetadata;
  /** A refused submission shows the service's text (default: "提交失败"). */
  submitErrorMessage?: boolean;
  /** The notice after a run's submissions, by the number accepted. */
  submittedText?: (accepted: number) => string;
  /** The error of a result whose download failed without Base64 data ("base64-or-fail"). */
  downloadFailedText?: string;
  /** What a regeneration does where the shown set has no set file, or no slot for the position. */
  regenerateWithoutSet?: RegeneratePolicy;
}

export interface SetRunRequest {
  rootPath?: string;
  storeName?: string;
  positions: SetPosition[];
  titleParts: SetTitleParts;
  /** Manifest header fields of the page (`groupId`, `createdAt`, `title` are the engine's). */
  header: Record<string, unknown>;
  /** The submission of one position (prompt, images, size, extra); may throw to refuse it. */
  submission: (position: SetPosition, ctx: PositionContext) => Promise<SubmitTaskInput> | SubmitTaskInput;
  /** A guard over every submission before any goes out: a text refuses the whole run. */
  guard?: (inputs: SubmitTaskInput[]) => string | undefined;
  metadata: (position: SetPosition, ctx: MetadataContext) => PngMetadata;
}

export interface BoardState {
  tasks: SetPositionTask[];
  groupId: string | null;
  /** The set title of the shown set, when the engine knows it (a run's, a loaded set's). */
  title?: string;
  generating: boolean;
  saving: boolean;
}

export interface SetBoard {
  get(): BoardState;
  set(patch: Partial<BoardState>): void;
  update(fn: (tasks: SetPositionTask[]) => SetPositionTask[]): void;
  subscribe(listener: () => void): () => void;
}

/** What a finished result is saved from and shown as. */
export interface Fetched {
  bytes?: Uint8Array;
  /** Passed to saveImage when there are no bytes. */
  url?: string;
  display: string;
  remote?: string;
}

// Unfinished sets, kept across reloads.
export interface OpenPosition {
  positionId: string;
  positionLabel: string;
  taskId: string;
  seq: number;
  prompt: string;
  layout?: LayoutAssignment;
  metadata: PngMetadata;
  /** The file already saved for it (its slot may still be unregistered). */
  savedFile?: string;
}

export interface OpenSet {
  groupId: string;
  rootPath: string;
  storeName: string;
  title: string;
  header: Record<string, unknown>;
  startedAt: string;
  positions: OpenPosition[];
}

/** An unfinished set of an earlier document that this engine finishes in the background. */
export interface BackgroundSet {
  groupId: string;
  title: string;
  /** Positions still waited for when the set was taken up. */
  total: number;
  /** Of those, the ones whose outcome is in the set file now. */
  done: number;
}

export interface BackgroundSets {
  get(): BackgroundSet[];
  subscribe(listener: () => void): () => void;
}

// The engine.
export interface RegenerateRequest {
  rootPath?: string;
  storeName?: string;
  positionId: string;
  /** The position in set order, with its layout (planned by the page when the task has none). */
  position: SetPosition;
  titleParts: SetTitleParts;
  submission: (position: SetPosition, ctx: PositionContext) => Promise<SubmitTaskInput> | SubmitTaskInput;
  metadata: (position: SetPosition, ctx: MetadataContext) => PngMetadata;
  /** The group id of the run the position came from, when it is still known. */
  runGroupId?: string | null;
  /** Header fields of a set file that the regeneration starts ("new-set"). */
  header?: Record<string, unknown>;
}

export interface InpaintSaved {
  savedPath: string;
  fileName: string;
  /** The category path the dialog saved into (for the deletion). */
  saveFolder?: string;
  sourcePath?: string;
  auto?: boolean;
}

export interface SaveAgainRequest {
  rootPath?: string;
  storeName?: string;
  titleParts: SetTitleParts;
  header: Record<string, unknown>;
  metadata: (task: SetPositionTask, ctx: MetadataContext) => PngMetadata;
}

export interface SetEngine {
  readonly profile: SetEngineProfile;
  readonly board: SetBoard;
  /** The unfinished sets of earlier documents being finished (after a reload), for the page's notice. */
  readonly background: BackgroundSets;
  readonly categoryPath: string;
  newGroupId(): string;
  generate(run: SetRunRequest): Promise<void>;
  regenerate(req: RegenerateRequest): Promise<void>;
  registerInpaint(positionId: string, saved: InpaintSaved, rootPath?: string): Promise<void>;
  saveToWorks(req: SaveAgainRequest): Promise<void>;
  removeSlot(rootPath: string, groupId: string, positionId: string): Promise<void>;
  /** Waits once for each queued or running task of the list that nobody waits for yet. */
  resume(tasks: readonly SetPositionTask[], rootPath?: string): void;
  /** Finishes the unfinished sets of earlier documents (after a reload) into their manifests. */
  resumeOpenSets(): void;
  updateManifest(
    rootPath: string,
    groupId: string,
    header: Partial<SetManifest>,
    slot?: SetSlot,
  ): Promise<SetManifest>;
  readManifest(rootPath: string, groupId: string): Promise<SetManifest | null>;
  isHandled(taskId: unknown): boolean;
  /** Ends this engine's work: no further saves, writes or board changes (a document being left). */
  dispose(): void;
}

/** The set a run or a resume saves a position into. */
export interface RunSet {
  groupId: string;
  rootPath: string;
  storeName: string;
  title: string;
  startedAt: string;
}
