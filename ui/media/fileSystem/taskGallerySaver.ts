// The task ledger's "gallery" saver: a finished task's pictures go into the gallery folder of its plan,
// named by the plan's naming inputs and carrying its metadata as PNG text, as the page would have saved
// them. Each file's shop path is noted in the ledger just before it is written, so a save cut by a reload
// is checked on disk afterwards instead of being written twice.
import type { TaskSaveContext, TaskSaver } from '@core/tasks/taskLedger';
import { fileExists } from '@core/shop/projectFs';
import type { PngMetadata } from '@core/image/metadataStore';
import { saveImage } from './saveImage';
import { multiResultName } from '@core/shop/fileNames';

const text = (v: unknown): string | undefined => (typeof v === 'string' && v ? v : undefined);
const count = (v: unknown): number | undefined =>
  typeof v === 'number' && Number.isFinite(v) ? v : undefined;

export async function saveToGallery(ctx: TaskSaveContext): Promise<string[]> {
  const { plan, inputs } = ctx;
  const naming = plan.naming ?? {};
  const metadata: PngMetadata | undefined = plan.metadata
    ? (Object.fromEntries(
        Object.entries(plan.metadata).filter(([, v]) => v !== undefined && v !== null && v !== ''),
      ) as PngMetadata)
    : undefined;
  const paths: string[] = [];
  for (let i = 0; i < inputs.length; i++) {
    const pageIndex = count(naming.pageIndex) ?? (plan.index !== undefined ? plan.index + 1 : undefined);
    paths.push(
      await saveImage({
        rootPath: ctx.rootPath,
        imageUrl: inputs[i],
        subDir: plan.folder,
        route: plan.route,
        fileName: multiResultName(text(naming.fileName), i, inputs.length),
        storeName: text(naming.storeName),
        uniqueGroupPrefix: text(naming.uniqueGroupPrefix),
        pageIndex: pageIndex ?? (inputs.length > 1 ? i + 1 : undefined),
        pageLabel: text(naming.pageLabel),
        metadata,
        onTarget: ctx.noteTarget,
      }),
    );
  }
  return paths;
}

/** The noted targets when every one of them is on disk, else null. */
export async function verifyOnDisk(ctx: TaskSaveContext, targets: string[]): Promise<string[] | null> {
  for (const target of targets) {
    const slash = target.lastIndexOf('/');
    if (slash <= 0) return null;
    try {
      if (!(await fileExists(ctx.rootPath, target.slice(0, slash), target.slice(slash + 1)))) return null;
    } catch {
      return null;
    }
  }
  return targets.length > 0 ? targets : null;
}

export const gallerySaver: TaskSaver = { save: saveToGallery, verify: verifyOnDisk };
