// One white-background task: the source picture prepared as the task's main image, submitted, and the
// result of a wait. Shared by the gallery's white-background tool and the batch white-background page.
import { normalizeReferenceImageWithExif } from '@core/image/imageExif';
import { pollTask } from '@core/tasks/pollTask';
import type { SavePlan } from '@core/tasks/runningTask';
import { submitTask } from '@core/tasks/unifiedSubmit';
import { downloadFile } from '@media/fileSystem';
import { WAIT_INTERVAL_MS, WHITE_BG_TASK_TYPE, whiteBgResultOf, type WhiteBgImage } from './whiteBgModel';

/**
 * Submits one picture: the source as its upright PNG (the submission uploads it as the main image), else,
 * when it cannot be read, the address itself.
 */
export async function submitWhiteBg(
  image: WhiteBgImage,
  prompt: string,
  savePlan?: SavePlan,
): Promise<{ taskId: number | string; points: number }> {
  let url = image.url;
  try {
    const bytes = await downloadFile(image.url);
    const file = new File([bytes as BlobPart], image.name || 'image.png', { type: 'image/png' });
    const normalized = await normalizeReferenceImageWithExif(file);
    if (normalized?.dataUrl) url = normalized.dataUrl;
  } catch (e) {
    console.warn('[WhiteBg] 上传图片失败，尝试直接提交:', e);
  }
  const r = await submitTask({
    taskType: WHITE_BG_TASK_TYPE,
    prompt,
    sizeValue: { ratio: 'auto' },
    extra: { image_url: url, quality: 'high' },
    ...(savePlan ? { savePlan } : {}),
  });
  return { taskId: r.taskId, points: r.pointsConsumed || 0 };
}

export async function waitResult(taskId: number | string, limit: number): Promise<string | undefined> {
  return whiteBgResultOf(await pollTask(taskId, { timeoutMs: limit, intervalMs: WAIT_INTERVAL_MS }));
}
