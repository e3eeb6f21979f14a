// Runs of the brief set pages on their set engine: a whole set of enabled positions laid out together, one
// position drawn again (with an edited prompt completed by its layout, people and the set's font rule), each
// built from the page's settings by the page's own header, submission and metadata.
import type { SubmitTaskInput } from '@core/tasks/unifiedSubmit';
import type { PngMetadata } from '@media/fileSystem';
import type { SetTitleParts } from '@media/galleryNaming';
import { buildSetFontConsistencyPrompt } from '../promptBlocks';
import type { MetadataContext, SetEngine, SetPositionTask } from '../setEngine';
import {
  planSetLayouts,
  renderCastBlock,
  renderLayoutBlock,
  renderModelDnaBlock,
  type CastPlan,
  type LayoutAssignment,
  type ModelDna,
} from '../setLayoutPlan';

/** How a page turns its settings `S` into the parts of a run. */
export interface BriefSetProfile<S> {
  engine: SetEngine;
  header: (s: S) => Record<string, unknown>;
  submission: (s: S, positionId: string, positionLabel: string, prompt: string) => SubmitTaskInput;
  metadata: (s: S, ctx: MetadataContext & { positionId: string; positionLabel: string }) => PngMetadata;
}

interface RunPlace {
  rootPath: string;
  storeName: string;
  titleParts: SetTitleParts;
}

/**
 * Generates the positions `keys` (labelled by `labelOf`): the layouts of preset `presetId` are planned once
 * for the run's group when the first submission is built, and each position is drawn with `promptOf`.
 */
export function generateBriefSet<S>(
  profile: BriefSetProfile<S>,
  s: S,
  run: RunPlace & {
    keys: string[];
    labelOf: (key: string) => string;
    presetId: string;
    promptOf: (key: string) => string;
  },
): Promise<void> {
  let layouts: ReturnType<typeof planSetLayouts> | null = null;
  return profile.engine.generate({
    rootPath: run.rootPath,
    storeName: run.storeName,
    positions: run.keys.map((k) => ({ positionId: k, positionLabel: run.labelOf(k) })),
    titleParts: run.titleParts,
    header: profile.header(s),
    submission: (position, ctx) => {
      layouts ??= planSetLayouts(run.keys, run.presetId, ctx.groupId);
      position.layout = layouts.get(position.positionId);
      return profile.submission(
        s,
        position.positionId,
        position.positionLabel,
        run.promptOf(position.positionId),
      );
    },
    metadata: (position, ctx) =>
      profile.metadata(s, { ...ctx, positionId: position.positionId, positionLabel: position.positionLabel }),
  });
}

/** The layout of a position drawn again: its own, else one planned for it under the shown set's group. */
export const regenerationLayout = (
  task: SetPositionTask,
  presetId: string,
  groupId: string | null,
): LayoutAssignment | undefined =>
  task.layout ?? planSetLayouts([task.positionId], presetId, groupId || task.positionId).get(task.positionId);

/** An edited prompt followed by the position's layout block, its cast (or model identity) and the font rule. */
export const completedEditedPrompt = (
  edited: string,
  positionId: string,
  layout: LayoutAssignment | undefined,
  people: { dna: ModelDna; cast: CastPlan | null },
  fontStrategy: string,
): string =>
  edited +
  '\n\n' +
  (layout?.managed ? renderLayoutBlock(layout, undefined) + '\n' : '') +
  (people.cast ? renderCastBlock(people.cast, positionId) : renderModelDnaBlock(people.dna, positionId)) +
  '\n\n【套图统一字体规范】\n' +
  buildSetFontConsistencyPrompt(fontStrategy);

/** Draws one position again with `prompt` at `layout`; the position's error text afterwards ('' for none). */
export async function regenerateBriefPosition<S>(
  profile: BriefSetProfile<S>,
  s: S,
  run: RunPlace & { task: SetPositionTask; layout: LayoutAssignment | undefined; prompt: string },
): Promise<string> {
  const { task } = run;
  await profile.engine.regenerate({
    rootPath: run.rootPath,
    storeName: run.storeName,
    positionId: task.positionId,
    position: { positionId: task.positionId, positionLabel: task.positionLabel, layout: run.layout },
    titleParts: run.titleParts,
    submission: () => profile.submission(s, task.positionId, task.positionLabel, run.prompt),
    metadata: (position, ctx) =>
      profile.metadata(s, { ...ctx, positionId: position.positionId, positionLabel: position.positionLabel }),
  });
  return profile.engine.board.get().tasks.find((t) => t.positionId === task.positionId)?.error ?? '';
}

/** Saves the shown set into the works again, with the page's header and metadata (less the fields `omit`). */
export function saveBriefSet<S>(
  profile: BriefSetProfile<S>,
  s: S,
  run: RunPlace & { omit?: readonly string[] },
): Promise<void> {
  const omit = new Set(run.omit ?? []);
  return profile.engine.saveToWorks({
    rootPath: run.rootPath,
    storeName: run.storeName,
    titleParts: run.titleParts,
    header: profile.header(s),
    metadata: (task, ctx) => {
      const m = profile.metadata(s, {
        ...ctx,
        positionId: task.positionId,
        positionLabel: task.positionLabel,
      });
      if (omit.size === 0) return m;
      return Object.fromEntries(Object.entries(m).filter(([k]) => !omit.has(k))) as PngMetadata;
    },
  });
}
