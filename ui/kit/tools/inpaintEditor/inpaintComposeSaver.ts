// The task ledger's "inpaint-compose" saver: a repaint whose editor is gone (left, or the window reloaded)
// is composed as the editor would have done it (the source put back outside the mask, then brought back
// to the source's size) and saved beside its source under the next "_inpaint_<n>" name. The editor stages
// the submitted source and the mask as files in the shop before the task goes out; the plan names them.
import { readFile, deleteFile, listProjectFiles, saveFile } from '@core/shop/projectFs';
import { STAGING_FOLDER } from '@core/shop/stagingImageStore';
import type { TaskSaveContext, TaskSaver } from '@core/tasks/taskLedger';
import { downloadFile } from '@media/fileSystem';
import { allOnDisk, saveToolFile } from '../toolFiles';
import { saveInpaintResult } from './inpaintPlan';
import { composeInpaintResult, resizeTo } from './maskCanvas';
import { inpaintStageNames } from '@core/shop/fileNames';

export const INPAINT_COMPOSE_KIND = 'inpaint-compose';
const STAGE_FOLDER = STAGING_FOLDER + '/inpaint';

/** What the plan's `data` holds: staged file names, the source's size and where the source lies. */
export interface InpaintComposeData {
  sourceFile: string;
  maskFile: string;
  naturalWidth: number;
  naturalHeight: number;
  resized: boolean;
  sourcePath: string;
}

async function bytesOf(url: string): Promise<Uint8Array> {
  if (url.startsWith('data:')) return new Uint8Array(await (await fetch(url)).arrayBuffer());
  return downloadFile(url);
}

const blobUrl = (bytes: Uint8Array) =>
  URL.createObjectURL(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: 'image/png' }));

/** Writes the submitted source and the mask into the shop's staging folder; answers their file names. */
export async function stageInpaintInputs(
  root: string,
  image: string,
  maskUrl: string,
): Promise<{ sourceFile: string; maskFile: string }> {
  const names = inpaintStageNames();
  const [source, mask] = await Promise.all([bytesOf(image), bytesOf(maskUrl)]);
  const sourceFile = (await saveFile(root, STAGE_FOLDER, names.source, source)).split(/[\\/]/).pop()!;
  const maskFile = (await saveFile(root, STAGE_FOLDER, names.mask, mask)).split(/[\\/]/).pop()!;
  return { sourceFile, maskFile };
}

/** Removes the staged inputs of a repaint once its result is saved (failures only logged). */
export async function unstageInpaintInputs(root: string, data: Partial<InpaintComposeData>): Promise<void> {
  for (const name of [data.sourceFile, data.maskFile]) {
    if (!name) continue;
    try {
      await deleteFile(root, STAGE_FOLDER, name);
    } catch (e) {
      console.warn('[inpaint-compose] 删除暂存文件失败:', e);
    }
  }
}

const rawAddress = (input: string) =>
  /^(data:|https?:|blob:|asset:|\/)/.test(input) ? input : 'data:image/png;base64,' + input;

async function save(ctx: TaskSaveContext): Promise<string[]> {
  const data = (ctx.plan.data ?? {}) as Partial<InpaintComposeData>;
  const raw = ctx.inputs[0];
  if (!raw) return [];
  const root = ctx.rootPath;
  const local = blobUrl(await bytesOf(rawAddress(raw)));
  let result = local;
  try {
    if (!data.sourceFile || !data.maskFile) throw new Error('没有暂存的原图和蒙版');
    const [source, mask] = await Promise.all([
      readFile(root, STAGE_FOLDER, data.sourceFile),
      readFile(root, STAGE_FOLDER, data.maskFile),
    ]);
    result = await composeInpaintResult(blobUrl(source), blobUrl(mask), local);
    if (data.resized && data.naturalWidth && data.naturalHeight)
      result = await resizeTo(result, data.naturalWidth, data.naturalHeight);
  } catch (e) {
    console.warn('[inpaint-compose] 合成失败，保存原结果:', e);
  }
  const { record } = await saveInpaintResult(result, data.sourcePath ?? '', 'auto', new Map(), {
    rootPath: root,
    listNames: async (folder) => (await listProjectFiles(root, folder)).map((f) => f.name),
    fetchBytes: bytesOf,
    saveFile: (folder, name, bytes) => {
      ctx.noteTarget(folder + '/' + name);
      return saveToolFile(root, folder, name, bytes);
    },
  });
  await unstageInpaintInputs(root, data);
  return [record.savedPath];
}

async function verify(ctx: TaskSaveContext, targets: string[]): Promise<string[] | null> {
  if (!(await allOnDisk(ctx.rootPath, targets))) return null;
  await unstageInpaintInputs(ctx.rootPath, (ctx.plan.data ?? {}) as Partial<InpaintComposeData>);
  return targets;
}

export const inpaintComposeSaver: TaskSaver = { save, verify };
