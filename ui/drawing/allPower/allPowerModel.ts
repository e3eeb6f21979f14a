// The rules of the all-purpose drawing page as plain functions: the view section of the prompt, the
// polishing request, the "@" mention list's trigger and insertion, the asset order, the size text, the
// set's group prefix and the results a finished task carries.
import { GENERAL_LAYOUT, activeSwitchLabels, type LayoutDescription } from '@drawing/vocab';

export const PAGE_KEY = 'all-power-drawing';
export const ASSETS_KEY = 'allpower:assets';
export const MAX_ASSETS = 10;
export const MAX_COUNT = 9;
export const GALLERY_DIR = 'quanneng-huitu';
export const TASK_TYPE = 'all_power_drawing';
export const ROUTE = '/all-power-drawing';

export interface AllPowerAsset {
  id: string;
  url: string;
  name?: string;
  type: 'style';
}

export const STRUCTURE_LINE = '清晰交代主体与各视图/部件的空间位置、前后景层次与版式排布，结构准确、比例合理';

/** The view section put before the prompt; empty when no line applies. */
export function buildViewSection(
  layoutType: string,
  activeSwitches: readonly string[],
  layoutDescription: LayoutDescription,
): string {
  const lines: string[] = [];
  if (layoutType !== GENERAL_LAYOUT) lines.push('画面用途/布局类型：' + layoutType);
  const labels = activeSwitchLabels(activeSwitches);
  if (labels.length > 0) {
    lines.push('必须严格按以下视图/构图要求出图：' + labels.join('、') + '，所有要求都要在画面中准确呈现');
  }
  if (
    layoutDescription === 'always' ||
    (layoutDescription === 'set_design_only' && layoutType !== GENERAL_LAYOUT)
  ) {
    lines.push(STRUCTURE_LINE);
  }
  return lines.length > 0 ? '[构图与视图要求]\n' + lines.join('\n') : '';
}

/** The prompt with the section before it (the prompt alone without one). */
export const withSection = (section: string, prompt: string) => (section ? section + '\n' + prompt : prompt);

/** The text the language model gets for polishing: the requirements, then the resolved prompt. */
export function buildPolishRequest(requirements: string, resolvedPrompt: string): string {
  return [
    '你是一位专业的 AI 绘图提示词优化专家。',
    '',
    '请根据以下润饰要求，对用户的原始提示词进行优化改写。',
    '',
    '润饰要求：\n' + requirements,
    '',
    '直接输出优化后的提示词，不需要任何解释、不需要标题前缀、不要额外内容。',
    '',
    '用户原始提示词：\n' + resolvedPrompt,
  ].join('\n');
}

/**
 * Whether an edit opens the "@" list: exactly one character was typed, it is "@" right before the caret,
 * assets exist and the character before it is not a letter, digit, "_" or "@" (so pasted text and e-mail
 * addresses never open it).
 */
export function opensMentionList(before: string, after: string, caret: number, assetCount: number): boolean {
  if (assetCount <= 0 || after.length !== before.length + 1) return false;
  if (caret < 1 || after[caret - 1] !== '@') return false;
  // The edit inserted exactly that "@": the text around it is the old text.
  if (after.slice(0, caret - 1) + after.slice(caret) !== before) return false;
  const prev = caret >= 2 ? after[caret - 2] : '';
  // Letters of words written with spaces (an address like a@b) keep the list shut; Chinese text runs on
  // without spaces, so "用@" opens it.
  return !(
    prev &&
    /[\p{L}\p{N}_@]/u.test(prev) &&
    !/[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}\p{Script=Hangul}]/u.test(prev)
  );
}

/** The typed "@" at atIndex replaced by "@" + number + " ", with the caret after it. */
export function insertMention(text: string, atIndex: number, n: number): { text: string; caret: number } {
  const insert = '@' + n + ' ';
  return { text: text.slice(0, atIndex) + insert + text.slice(atIndex + 1), caret: atIndex + insert.length };
}

/** The list with the item at `from` moved to position `to` (numbers follow the new order). */
export function moveItem<T>(list: readonly T[], from: number, to: number): T[] {
  if (from === to || from < 0 || to < 0 || from >= list.length || to >= list.length) return [...list];
  const out = [...list];
  const [moved] = out.splice(from, 1);
  out.splice(to, 0, moved);
  return out;
}

export interface SizeChoice {
  ratio?: string;
  resolution?: string;
  customWidth?: number;
  customHeight?: number;
  sizeOption?: string;
}

/** "auto" for the ratio auto, custom width + "x" + height when both are set, else empty. */
export function sizeStringOf(choice: SizeChoice | undefined): string {
  if (!choice) return '';
  if (choice.ratio === 'auto') return 'auto';
  if (choice.customWidth && choice.customHeight) return choice.customWidth + 'x' + choice.customHeight;
  return '';
}

/** A result's address or data: a list stays, one value is a list of one, nothing is an empty list. */
export function asList(value: unknown): string[] {
  if (Array.isArray(value)) return value.filter((v): v is string => typeof v === 'string' && v !== '');
  return typeof value === 'string' && value !== '' ? [value] : [];
}

export interface TaskResultItem {
  /** A PNG data URL of a Base64 result, else an http(s) address. */
  kind: 'base64' | 'url';
  value: string;
}

/**
 * The results of a finished task, in order: as many as the larger of the two lists, each the Base64
 * result at that place when there is one, else the address.
 */
export function taskResultItems(
  resultData: { imageUrls?: unknown; base64Data?: unknown } | undefined,
): TaskResultItem[] {
  const urls = asList(resultData?.imageUrls);
  const data = asList(resultData?.base64Data);
  const n = Math.max(urls.length, data.length);
  const out: TaskResultItem[] = [];
  for (let i = 0; i < n; i++) {
    const b = data[i];
    if (b) out.push({ kind: 'base64', value: b.startsWith('data:') ? b : 'data:image/png;base64,' + b });
    else if (urls[i]) out.push({ kind: 'url', value: urls[i] });
  }
  return out;
}

/** Whether a save error means the browser folder is not (or no longer) granted. */
export const isFolderHandleError = (message: string) =>
  ['目录句柄', '未选择店铺目录', '请重新选择店铺目录', '无法访问项目目录'].some((w) => message.includes(w));
