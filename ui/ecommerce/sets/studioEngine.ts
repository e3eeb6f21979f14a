// What the set engines of the main-image and poster page and of the inspiration page share: their session
// keys and events under the page's prefix, the base of their engine profile (the board kept in session
// storage and announced to the page's other instances), the settings of a run, the manifest header, the
// drawing size and images of a submission, the PNG text metadata and the stored tasks (imported as a
// namespace: `studio.manifestHeader`).
import { sessionStore } from '@core/session/storage';
import { resolveModelSize, toSubmitSize } from '@kit/drawing/sizes';
import type { PngMetadata } from '@media/fileSystem';
import type { SetEngineProfile, SetPositionTask } from './setEngine';
import { storableTasks, writeTaskRecord } from './kit/setPageState';
import type { LayoutAssignment } from './setLayoutPlan';

/** The session keys and events of a page, under its prefix ("mainPoster", "inspiration"). */
export function keys(prefix: string) {
  const TASKS_KEY = `${prefix}:tasks`;
  const PARAMS_KEY = `${prefix}:params`;
  const PRODUCT_IMAGES_KEY = `${prefix}:productImages`;
  const STYLE_IMAGES_KEY = `${prefix}:styleImages`;
  return {
    PAGE_PREFIX: `${prefix}:`,
    TASKS_KEY,
    PARAMS_KEY,
    PRODUCT_IMAGES_KEY,
    STYLE_IMAGES_KEY,
    SESSION_KEYS: [
      TASKS_KEY,
      PARAMS_KEY,
      PRODUCT_IMAGES_KEY,
      STYLE_IMAGES_KEY,
      `${prefix}:analysisResult`,
      `${prefix}:structuredData`,
    ],
    STATE_EVENT: `${prefix}:state-updated`,
    FINALIZED_EVENT: `${prefix}-set-finalized`,
    POINTS_EVENT: `${prefix}:points`,
  };
}

/** The source id of a document's page instances (events from other sources are adopted). */
export const newSourceId = () =>
  `insp-${Date.now()}-${Math.random().toString(36).slice(2, 8).padEnd(6, '0')}`;

/** The profile fields the two pages share; each adds its log tags and policies. */
export function profileBase(p: {
  keys: ReturnType<typeof keys>;
  sourceId: string;
  pageKey: string;
  route: string;
  galleryDir: string;
  taskType: string;
}): Omit<SetEngineProfile, 'logTag'> {
  const { keys, sourceId } = p;
  return {
    pageKey: p.pageKey,
    route: p.route,
    galleryDir: p.galleryDir,
    taskType: p.taskType,
    finalizedEvent: keys.FINALIZED_EVENT,
    fallbackRoot: '~/AmbermoorTower/assets/works',
    groupPrefix: 'insp',
    runLogTag: '[灵感]',
    persist: (state) => {
      writeTaskRecord(keys.TASKS_KEY, { tasks: state.tasks, taskGroupId: state.groupId });
      try {
        window.dispatchEvent(
          new CustomEvent(keys.STATE_EVENT, { detail: { sourceId, tasks: storableTasks(state.tasks) } }),
        );
      } catch {
        // no window
      }
    },
    onServiceError: (message) =>
      window.dispatchEvent(new CustomEvent(keys.POINTS_EVENT, { detail: message })),
  };
}

/** The settings of a run of either page. */
export interface Settings<P extends { id: string; label: string }> {
  drawModel: string;
  aspectRatio: string;
  resolution: string;
  platform: string;
  fontStrategy: string;
  outputLanguage: string;
  preset: P;
  styleMode: 'reference' | 'reuse';
  productImages: string[];
  styleImages: string[];
  storeName: string;
  enabled: string[];
}

/** The manifest header fields of a page (the creative controls where the page has them). */
export function manifestHeader(
  s: Settings<{ id: string; label: string }>,
  taskType: string,
  controls?: unknown,
): Record<string, unknown> {
  const withControls = controls === undefined ? {} : { creativeControls: controls };
  return {
    storeName: s.storeName,
    platform: s.platform,
    fontStrategy: s.fontStrategy,
    outputLanguage: s.outputLanguage,
    aspectRatio: s.aspectRatio,
    resolution: s.resolution,
    selectedDrawingModel: s.drawModel,
    taskType,
    productImageCount: s.productImages.length,
    styleImageCount: s.styleImages.length,
    styleImageMode: s.styleMode,
    ...withControls,
    enabledStructures: s.enabled,
    structurePresetId: s.preset.id,
    structurePresetLabel: s.preset.label,
    params: {
      platform: s.platform,
      fontStrategy: s.fontStrategy,
      outputLanguage: s.outputLanguage,
      aspectRatio: s.aspectRatio,
      resolution: s.resolution,
      drawingModel: s.drawModel,
      structurePresetId: s.preset.id,
      styleImageMode: s.styleMode,
      ...withControls,
    },
  };
}

/** The drawing size of a submission (pixels and the submitted ratio) and the images it sends. */
export function drawing(s: Settings<{ id: string; label: string }>) {
  const choice = { ratio: s.aspectRatio, resolution: s.resolution };
  const pixel = resolveModelSize(s.drawModel, choice);
  const size = toSubmitSize(choice, pixel);
  const images = [...s.productImages, ...(s.styleMode === 'reuse' ? s.styleImages : [])];
  return {
    pixel,
    ratio: size.aspectRatio ?? s.aspectRatio,
    images,
    sizeValue: { ratio: size.aspectRatio ?? s.aspectRatio, resolution: s.resolution },
  };
}

export interface ImageContext {
  positionId: string;
  positionLabel: string;
  groupId: string;
  title: string;
  seq: number;
  prompt: string;
  layout?: LayoutAssignment;
  regenerated: boolean;
}

/**
 * The PNG text metadata of a saved picture: `style` where the page gives one, the layout where the page
 * records it.
 */
export function pngMetadata(
  s: Settings<{ id: string; label: string }>,
  ctx: ImageContext,
  page: { taskType: string; style?: string; layout?: LayoutAssignment },
): PngMetadata {
  return {
    prompt: ctx.prompt,
    model: s.drawModel,
    platform: s.platform,
    ...(page.style === undefined ? {} : { style: page.style }),
    ratio: s.aspectRatio,
    resolution: s.resolution,
    position_id: ctx.positionId,
    position_label: ctx.positionLabel,
    structure_preset: s.preset.id,
    group_id: ctx.groupId,
    set_title: ctx.title,
    image_seq: String(ctx.seq),
    taskType: page.taskType,
    ...(s.styleImages.length ? { style_logic: 'inspiration-' + s.styleMode } : {}),
    ...(page.layout ? { layout: JSON.stringify(page.layout) } : {}),
  } as PngMetadata;
}

/** The tasks of a page's record in session storage (for the end-of-run reload). */
export function storedTasks(tasksKey: string): SetPositionTask[] {
  const v = sessionStore.getJson(tasksKey) as { tasks?: unknown } | null;
  return Array.isArray(v?.tasks) ? (v!.tasks as SetPositionTask[]) : [];
}
