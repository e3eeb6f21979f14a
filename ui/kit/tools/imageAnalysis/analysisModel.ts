// The image-analysis page without its view: the report's "## " sections, the request each mode submits,
// the conversation list's index rules and its one log file in the shop folder.
import { analysisLogFileName } from '@core/shop/fileNames';

export interface AnalysisConversation {
  prompt: string;
  response: string;
}

export const PROMPT_LIMIT = 1500;
export const DEFAULT_IMAGE_PROMPT = '请分析这张电商图片';
export const LOG_FOLDER = 'gallery/image-analysis';
export const FALLBACK_TEMPLATE = Object.freeze({
  id: '__default_fallback__',
  name: '系统兜底',
  content: '',
  systemPrompt: undefined as string | undefined,
  source: 'system' as const,
  isDefault: true,
});

export interface ReportSections {
  intro: string;
  sections: { title: string; content: string }[];
}

/** Lines before the first "## " line form the intro; each "## " line opens a section up to the next one. */
export function splitReportSections(text: string): ReportSections {
  const lines = String(text ?? '').split('\n');
  const intro: string[] = [];
  const sections: { title: string; lines: string[] }[] = [];
  for (const line of lines) {
    if (line.startsWith('## ')) sections.push({ title: line.slice(3).trim(), lines: [] });
    else if (sections.length > 0) sections[sections.length - 1].lines.push(line);
    else intro.push(line);
  }
  return {
    intro: intro.join('\n'),
    sections: sections.map((s) => ({ title: s.title, content: s.lines.join('\n') })),
  };
}

export interface AnalysisTemplateChoice {
  content?: string;
  systemPrompt?: string;
}

export type AnalysisRequest =
  | { kind: 'warn'; text: string }
  | {
      kind: 'submit';
      taskType: 'image_analysis' | 'text_generation';
      prompt: string;
      extra: Record<string, unknown>;
      usesTemplate: boolean;
    };

/**
 * What one submission sends. Image mode needs image data or a hosted image; when neither could be made
 * (the image failed to process) the request goes out in text mode instead of as an imageless analysis.
 */
export function composeAnalysisRequest(o: {
  prompt: string;
  imageMode: boolean;
  imageData?: string;
  hostedImage?: string;
  template?: AnalysisTemplateChoice | null;
  outputLanguage: string;
}): AnalysisRequest {
  const trimmed = o.prompt.trim();
  const hasImage = o.imageMode && (!!o.imageData || !!o.hostedImage);
  if (hasImage) {
    const usesTemplate = trimmed === '';
    const prompt = usesTemplate
      ? o.template?.content || DEFAULT_IMAGE_PROMPT
      : o.prompt + '\n\n' + '输出不超过5000个文字';
    const extra: Record<string, unknown> = {
      image_base64: o.imageData,
      output_language: o.outputLanguage,
    };
    if (usesTemplate && o.template?.systemPrompt) extra.system_prompt = o.template.systemPrompt;
    return { kind: 'submit', taskType: 'image_analysis', prompt, extra, usesTemplate };
  }
  if (!trimmed) return { kind: 'warn', text: '请输入提示词' };
  return {
    kind: 'submit',
    taskType: 'text_generation',
    prompt: trimmed,
    extra: { output_language: o.outputLanguage, temperature: 0.7, max_tokens: 2000 },
    usesTemplate: false,
  };
}

/** The entry a finished answer adds: the remembered prompt cut to 200 characters, or "(无提示词)". */
export function conversationOf(prompt: string, response: string): AnalysisConversation {
  const p = String(prompt ?? '').slice(0, 200);
  return { prompt: p && p !== '(无)' ? p : '(无提示词)', response };
}

/** Deleting one entry: the active one clears the index, one before it moves the index down. */
export function deleteConversation(
  list: readonly AnalysisConversation[],
  active: number,
  index: number,
): { list: AnalysisConversation[]; active: number } {
  if (index < 0 || index >= list.length) return { list: [...list], active };
  const next = list.filter((_, i) => i !== index);
  if (index === active) return { list: next, active: -1 };
  return { list: next, active: index < active ? active - 1 : active };
}

/** Deleting the checked entries: the active one follows its entry; past the new end it moves to the last. */
export function deleteConversations(
  list: readonly AnalysisConversation[],
  active: number,
  checked: ReadonlySet<number>,
): { list: AnalysisConversation[]; active: number } {
  const next = list.filter((_, i) => !checked.has(i));
  let idx = active;
  if (active >= 0) {
    if (checked.has(active)) idx = -1;
    else idx = active - [...checked].filter((i) => i < active).length;
  }
  if (idx >= next.length) idx = next.length - 1;
  return { list: next, active: idx };
}

export function conversationLogText(list: readonly AnalysisConversation[]): string {
  return list
    .map((c, i) => '--- 对话 ' + (i + 1) + ' ---\n[用户] ' + c.prompt + '\n[AI] ' + c.response)
    .join('\n\n');
}

export interface ConversationLogDeps {
  rootPath: string;
  /** The log file of the current list, kept across visits; null when none is written. */
  readName(): string | null;
  writeName(name: string | null): void;
  saveFile(folder: string, name: string, bytes: Uint8Array): Promise<string>;
  deleteFile(folder: string, name: string): Promise<void>;
  now?: () => number;
}

/**
 * Keeps one log per conversation list: the first save names it "analysis_" + ms + ".md", later saves
 * rewrite that file, and an emptied list deletes it. Failures are ignored (the log is a convenience).
 */
export async function saveConversationLog(
  list: readonly AnalysisConversation[],
  deps: ConversationLogDeps,
): Promise<string | null> {
  if (!deps.rootPath) return null;
  const current = deps.readName();
  try {
    if (list.length === 0) {
      if (current) {
        deps.writeName(null);
        await deps.deleteFile(LOG_FOLDER, current);
      }
      return null;
    }
    const name = current ?? analysisLogFileName((deps.now ?? Date.now)());
    if (current) await deps.deleteFile(LOG_FOLDER, current).catch(() => undefined);
    const saved = await deps.saveFile(LOG_FOLDER, name, new TextEncoder().encode(conversationLogText(list)));
    const savedName = String(saved).replace(/\\/g, '/').split('/').pop() || name;
    deps.writeName(savedName);
    return savedName;
  } catch (e) {
    console.warn('[ImageAnalysis] 对话记录保存失败:', e);
    return null;
  }
}

/** The size an oversized photo is re-encoded at: the longest edge at most 2048. */
export function compressedSize(w: number, h: number, maxEdge = 2048): { width: number; height: number } {
  const longer = Math.max(w, h);
  if (longer <= maxEdge) return { width: w, height: h };
  const s = maxEdge / longer;
  return { width: Math.round(w * s), height: Math.round(h * s) };
}

export const jpegName = (name: string) => {
  const dot = name.lastIndexOf('.');
  const base = dot > 0 ? name.slice(0, dot) : dot === 0 ? '' : name;
  return (base || 'image') + '.jpg';
};
