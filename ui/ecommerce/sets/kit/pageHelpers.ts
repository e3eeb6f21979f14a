// Small actions of the set pages: a picked picture made storable, the prompt kept in
// a result's saved PNG, the result edits that only change the board, and the submitting and awaiting of one
// image analysis.
import { fileToPngDataUrl } from '@core/image/imageExif';
import { readFile } from '@core/shop/projectFs';
import { normalizeToPersistableUrl } from '@core/shop/stagingImageStore';
import { pollTask } from '@core/tasks/pollTask';
import { submitTask, type SubmitTaskInput } from '@core/tasks/unifiedSubmit';
import { readPngMetadata } from '@media/fileSystem';
import { baseName, type SetBoard, type SetPositionTask } from '../setEngine';

/** A picked picture as a PNG address that survives a reload (staged under `stagingKey`). */
export async function persistableImage(file: File, rootPath: string, stagingKey: string): Promise<string> {
  const url = await fileToPngDataUrl(file);
  return normalizeToPersistableUrl(url, await (await fetch(url)).blob(), rootPath || null, stagingKey);
}

/** The prompt in the metadata of the current version's PNG in the shop folder's `subPath` ('' for none). */
export async function promptOfSavedPng(
  rootPath: string,
  subPath: string,
  task: SetPositionTask,
): Promise<string> {
  const name = baseName(task.versions[task.currentVersion]?.localPath);
  if (!name || !name.toLowerCase().endsWith('.png') || !rootPath) return '';
  const meta = await readPngMetadata(await readFile(rootPath, subPath, name));
  return typeof meta?.prompt === 'string' ? meta.prompt : '';
}

/** The result-card edits of a board: removing a position, showing another version. */
export const resultEdits = (board: SetBoard) => ({
  onRemove: (t: SetPositionTask) => board.update((list) => list.filter((x) => x.positionId !== t.positionId)),
  onSelectVersion: (t: SetPositionTask, i: number) =>
    board.update((list) =>
      list.map((x) => (x.positionId === t.positionId ? { ...x, currentVersion: i } : x)),
    ),
});

/**
 * Submits one image analysis and waits up to three minutes for it, asking every `intervalMs` (3 s): its
 * task id and answer text (an answer that is not text as JSON). A failed task throws its error, else
 * `failText` ("分析失败").
 */
export async function imageAnalysisAnswer(
  request: Omit<SubmitTaskInput, 'taskType'>,
  { intervalMs = 3000, failText = '分析失败' }: { intervalMs?: number; failText?: string } = {},
): Promise<{ taskId: number | string; answer: string }> {
  const { taskId } = await submitTask({ taskType: 'image_analysis', ...request });
  const result = await pollTask(taskId, { timeoutMs: 180000, intervalMs });
  if (!result.success) throw new Error(result.error || failText);
  const raw: unknown = result.resultText ?? result.imageUrls?.[0] ?? '';
  return { taskId, answer: typeof raw === 'string' ? raw : JSON.stringify(raw) };
}

/** Submits one image analysis of `images` (the service's default model when none is chosen): its task id. */
export async function submitImageAnalysis(o: {
  prompt: string;
  model: string;
  images: string[];
  extra: Record<string, unknown>;
}): Promise<number | string> {
  const { taskId } = await submitTask({
    taskType: 'image_analysis',
    prompt: o.prompt,
    model: o.model || undefined,
    images: o.images,
    extra: o.extra,
  });
  return taskId;
}

/** Waits up to `timeoutMs` for a task, asking every 3 s by plain requests. */
export const awaitAnalysis = (taskId: number | string, timeoutMs: number) =>
  pollTask(taskId, { timeoutMs, intervalMs: 3000, preferWebSocket: false });
