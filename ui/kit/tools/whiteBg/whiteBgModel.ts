// The white-background tool without its dialog: the silent-mode setting, the prompt (the user's default
// template, a system template, else the built-in prompt), the result of a finished wait, the silent run
// over a selection and the saving of what is still unsaved.
import { localStore } from '@core/session/storage';
import {
  getDefaultTemplateContent,
  getSystemTemplates,
  type FeatureTemplate,
} from '@kit/drawing/templateStore';

export const WHITE_BG_TEMPLATE_KEY = 'generate_white_bg';
export const WHITE_BG_TASK_TYPE = 'white_background';
export const WHITE_BG_MATERIAL = '白底图';
export const WHITE_BG_BUILTIN_PROMPT =
  '纯白色背景，商品主体完整清晰展示，柔光商业摄影风格，电商主图白底规范，背景纯白无杂色，保留商品自然质感和细节，边缘干净利落，高分辨率，8K画质，产品摄影布光';
/** The built-in text under the name the batch white-background page uses. */
export const WHITE_BG_DEFAULT_PROMPT = WHITE_BG_BUILTIN_PROMPT;
export const SILENT_MODE_KEY = 'amq_whitebg_silent_mode';
export const DIALOG_SOFT_LIMIT_MS = 120_000;
export const SILENT_SOFT_LIMIT_MS = 180_000;
export const WAIT_INTERVAL_MS = 3_000;

export interface WhiteBgImage {
  url: string;
  name: string;
}

export function isWhiteBgSilentMode(): boolean {
  try {
    return localStore.get(SILENT_MODE_KEY) === 'true';
  } catch {
    return false;
  }
}

export function toggleWhiteBgSilentMode(): boolean {
  const next = !isWhiteBgSilentMode();
  localStore.set(SILENT_MODE_KEY, next ? 'true' : 'false');
  return next;
}

export interface ResolvedWhiteBgPrompt {
  prompt: string;
  source: 'custom_default' | 'system_template' | 'fallback';
  templateName?: string;
}

export async function resolveWhiteBgPrompt(): Promise<ResolvedWhiteBgPrompt> {
  const system: FeatureTemplate[] = await getSystemTemplates(WHITE_BG_TEMPLATE_KEY);
  const own = getDefaultTemplateContent(WHITE_BG_TEMPLATE_KEY, system);
  if (own) return { prompt: own, source: 'custom_default' };
  const sys = system.find((t) => t.isDefault) ?? system[0];
  if (sys && sys.content) return { prompt: sys.content, source: 'system_template', templateName: sys.name };
  return { prompt: WHITE_BG_BUILTIN_PROMPT, source: 'fallback' };
}

/** The prompt a run sends: the edited prompt (or the built-in one) with the system prompt put before it once. */
export function composeWhiteBgPrompt(prompt: string, systemPrompt?: string): string {
  const p = prompt.trim() || WHITE_BG_BUILTIN_PROMPT;
  const sys = (systemPrompt ?? '').trim();
  return sys && !p.includes(sys) ? sys + '\n' + p : p;
}

/** The picture of a finished wait: the first address, else the first Base64 result as a PNG data URL. */
export function whiteBgResultOf(r: {
  success: boolean;
  imageUrls?: string[];
  base64Data?: string[];
  error?: string;
}): string | undefined {
  if (!r.success) throw new Error(r.error || '绘图任务失败');
  const url = r.imageUrls?.find((u) => !!u);
  if (url) return url;
  const b64 = r.base64Data?.find((b) => !!b);
  if (!b64) return undefined;
  return b64.startsWith('data:') ? b64 : 'data:image/png;base64,' + b64;
}

export const savedFileName = (path: string) => String(path).replace(/\\/g, '/').split('/').pop() || path;

export interface SilentRunDeps {
  submitAndWait(image: WhiteBgImage, prompt: string): Promise<string | undefined>;
  save(resultUrl: string): Promise<string>;
}

/** One image after the other: submit, wait, save. A failing image is counted out and the rest go on. */
export async function runSilentWhiteBg(
  images: readonly WhiteBgImage[],
  prompt: string,
  deps: SilentRunDeps,
  onProgress?: (done: number, total: number) => void,
): Promise<{ saved: string[]; message: string }> {
  const saved: string[] = [];
  let done = 0;
  for (const image of images) {
    try {
      const url = await deps.submitAndWait(image, prompt);
      if (!url) throw new Error('绘图任务失败');
      saved.push(await deps.save(url));
    } catch (e) {
      console.warn('[WhiteBgModal] 生成失败:', e);
    }
    done += 1;
    onProgress?.(done, images.length);
  }
  return {
    saved,
    message: '静默处理完成：' + saved.length + '/' + images.length + ' 张已保存到素材库「白底图」',
  };
}

export interface PanelResult {
  status: 'running' | 'done' | 'failed';
  resultUrl?: string;
  pointsCost?: number;
  taskId?: number | string;
  errorMessage?: string;
  /** The saved file's name once saved. */
  savedName?: string;
}

/**
 * Saves every finished result that is not saved yet, in index order; the names of what it saved. A failed
 * save is logged and left unsaved.
 */
export async function saveUnsaved(
  results: PanelResult[],
  save: (url: string) => Promise<string>,
  onSaved: (index: number, name: string) => void,
): Promise<string[]> {
  const names: string[] = [];
  for (let i = 0; i < results.length; i++) {
    const r = results[i];
    if (r.status !== 'done' || !r.resultUrl || r.savedName) continue;
    try {
      const name = savedFileName(await save(r.resultUrl));
      r.savedName = name;
      onSaved(i, name);
      names.push(name);
    } catch (e) {
      console.warn('[WhiteBgResultPanel] 保存失败:', e);
    }
  }
  return names;
}
