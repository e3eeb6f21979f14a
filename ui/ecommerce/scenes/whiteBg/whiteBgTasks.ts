// The batch white-background page without its view: its task list (kept under "amq_white_bg_tasks"), the
// prompt of a run and the names and ids of its entries.
import { createTaskListStore, randomBase36, withoutBlobImages, type SavedResultTask } from '@kit/taskList';
import { WHITE_BG_DEFAULT_PROMPT } from '@kit/tools/whiteBg/whiteBgModel';

export const WHITE_BG_TASKS_KEY = 'amq_white_bg_tasks';
export const WHITE_BG_PAGE_KEY = 'white-bg';
export const SOURCES_KEY = 'pm_white-bg:sourceImages';
export const PROMPT_KEY = 'pm_white-bg:prompt';
export const MAX_SOURCES = 12;
export const WHITE_BG_FOLDER = 'baidi-tu';
export const WHITE_BG_TASK_NO = 'WBG-';

export type WhiteBgTask = SavedResultTask & { sourceUrl: string; sourceName: string };

/** The stored form: a saved result is shown from its file, an in-memory address is never stored. */
export function storedWhiteBgTasks(tasks: WhiteBgTask[]): WhiteBgTask[] {
  return withoutBlobImages(tasks.map((t) => (t.localPath ? { ...t, imageUrl: t.localPath } : t)));
}

export const useWhiteBgStore = createTaskListStore<WhiteBgTask>({
  storageKey: WHITE_BG_TASKS_KEY,
  idOf: (t) => t.id,
  stored: storedWhiteBgTasks,
});

export { galleryEntryId } from '@kit/taskList';
export const whiteBgTaskId = (index: number, now = Date.now()) => `wb-${now}-${index}-${randomBase36(4)}`;

/** The last path segment of the source address, else "待处理图" + its number. */
export function sourceNameOf(url: string, index: number): string {
  const path = String(url ?? '').split(/[?#]/)[0];
  if (!path.startsWith('data:') && !path.startsWith('blob:')) {
    const last = path.split('/').filter(Boolean).pop();
    if (last) {
      let name = last;
      try {
        name = decodeURIComponent(last);
      } catch {
        // kept as it is
      }
      // A staged address may carry a whole local path: the file name is its last segment.
      return name.split(/[\\/]/).filter(Boolean).pop() || name;
    }
  }
  return '待处理图' + (index + 1);
}

export interface WhiteBgTemplate {
  systemPrompt?: string;
  content?: string;
}

const EXTRACT = /提取\s*([^\s，。,.!！?？]+)/;

/**
 * The prompt of a run: "提取" + an object keeps only that object (the template is not used); otherwise the
 * template's system prompt and content (else the built-in text), with the instruction on a line after them.
 */
export function buildWhiteBgPrompt(instruction: string, template: WhiteBgTemplate): string {
  const text = (instruction ?? '').trim();
  const match = EXTRACT.exec(text);
  if (match) {
    const x = match[1];
    return `仅保留图片中的「${x}」，将画面中其它物体与背景全部移除，替换为纯白色背景，「${x}」保持完整清晰、边缘干净利落，符合电商白底图规范`;
  }
  const base =
    [template.systemPrompt, template.content]
      .map((s) => (s ?? '').trim())
      .filter(Boolean)
      .join('\n') || WHITE_BG_DEFAULT_PROMPT;
  return text ? base + '\n' + text : base;
}
