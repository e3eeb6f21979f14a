// The task ledger's "analysis-log" saver: an image analysis whose page is gone (left, or the window
// reloaded) is written into the page's log folder as a one-conversation log, as the page would have
// written it. The page, while open, writes its own conversation log instead and marks the task saved.
import { saveFile } from '@core/shop/projectFs';
import type { TaskSaveContext, TaskSaver } from '@core/tasks/taskLedger';
import { allOnDisk } from '../toolFiles';
import { LOG_FOLDER, conversationLogText, conversationOf } from './analysisModel';
import { analysisLogFileName } from '@core/shop/fileNames';

export const ANALYSIS_LOG_KIND = 'analysis-log';

async function save(ctx: TaskSaveContext): Promise<string[]> {
  const text = ctx.inputs[0];
  if (!text) return [];
  const prompt = String(ctx.plan.data?.prompt ?? '(无)');
  const name = analysisLogFileName();
  ctx.noteTarget(LOG_FOLDER + '/' + name);
  const saved = await saveFile(
    ctx.rootPath,
    LOG_FOLDER,
    name,
    new TextEncoder().encode(conversationLogText([conversationOf(prompt, text)])),
  );
  return [LOG_FOLDER + '/' + (String(saved).replace(/\\/g, '/').split('/').pop() || name)];
}

async function verify(ctx: TaskSaveContext, targets: string[]): Promise<string[] | null> {
  if (!(await allOnDisk(ctx.rootPath, targets))) return null;
  return targets;
}

export const analysisLogSaver: TaskSaver = { save, verify };
