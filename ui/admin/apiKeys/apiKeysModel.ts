// The provider-key page's rules: the shown form of a key, the group labels and counts, the checks and
// bodies of adding and editing a key, and the model table's draft with its body.

type Rec = Record<string, any>;

/**
 * The listed form of a key: its first and last four characters around "****"; a key under 16 characters
 * shows only "****" (four and four would give most of it away). A value the service already masked is
 * shown as it came.
 */
export function maskKey(value: unknown): string {
  const v = typeof value === 'string' ? value : '';
  if (v === '') return '';
  if (v.includes('****')) return v;
  if (v.length < 16) return '****';
  return v.slice(0, 4) + '****' + v.slice(-4);
}

export interface KeyGroup {
  name: string;
  key_count?: number;
}

/** How many listed models use the group. */
export function modelCountOf(models: readonly Rec[], group: string): number {
  return models.filter((m) => (m.group_key ?? '') === group).length;
}

export function groupTagLabel(g: KeyGroup, models: readonly Rec[]): string {
  return `${g.name} (${g.key_count ?? 0}Key / ${modelCountOf(models, g.name)}模型)`;
}

/** The group of the add row as its two controls show it: the choice names an existing group, the box a new one. */
export function groupControls(value: string, groups: readonly KeyGroup[]): { choice?: string; box: string } {
  return groups.some((g) => g.name === value) ? { choice: value, box: '' } : { box: value };
}

const takenText = (name: string) => `名称 "${name}" 已存在`;

/** The check of the add row, in the page's order, or null. */
export function addKeyError(
  row: { name?: string; keyValue?: string; groupId?: string },
  keys: readonly Rec[],
): string | null {
  const name = (row.name ?? '').trim();
  if (!name) return '请输入名称';
  if (keys.some((k) => String(k.name ?? '').trim() === name)) return takenText(name);
  if (!(row.keyValue ?? '').trim()) return '请输入Key';
  if (!(row.groupId ?? '').trim()) return '请选择或输入 Key 组名';
  return null;
}

export function addKeyBody(row: { name?: string; keyValue?: string; groupId?: string }) {
  return {
    name: (row.name ?? '').trim(),
    keyValue: row.keyValue ?? '',
    groupId: (row.groupId ?? '').trim(),
    isActive: true,
  };
}

/**
 * The save of an edited key: the group must be set and the name free. The key box starts empty and
 * replaces the stored key only when something was typed.
 */
export function editKeyBody(
  edit: { id: unknown; name?: string; keyValue?: string; groupId?: string },
  keys: readonly Rec[],
): { error: string } | { body: { name: string; groupId: string; keyValue?: string } } {
  const groupId = (edit.groupId ?? '').trim();
  if (!groupId) return { error: 'Key 组名不能为空' };
  const name = (edit.name ?? '').trim();
  if (keys.some((k) => String(k.id) !== String(edit.id) && String(k.name ?? '').trim() === name))
    return { error: takenText(name) };
  const body: { name: string; groupId: string; keyValue?: string } = { name, groupId };
  if (edit.keyValue) body.keyValue = edit.keyValue;
  return { body };
}

export const DRAFT_FIELDS = [
  'alias',
  'display_name',
  'brand_alias',
  'provider',
  'base_url',
  'api_endpoint',
  'group_key',
  'sort_order',
  'visibility_mode',
  'icon_type',
] as const;

/** The draft of a model edited in the table. */
export function modelDraft(m: Rec): Rec {
  return {
    alias: m.alias || m.display_name || '',
    display_name: m.display_name ?? '',
    brand_alias: m.brand_alias ?? '',
    provider: m.provider ?? '',
    base_url: m.base_url ?? '',
    api_endpoint: m.api_endpoint ?? '',
    group_key: m.group_key ?? '',
    sort_order: m.sort_order ?? 0,
    visibility_mode: m.visibility_mode ?? 'public',
    icon_type: m.icon_type ?? '',
  };
}

/** The whole draft; a cleared group or order is sent as "" or 0, so the service drops the old one. */
export function modelDraftBody(draft: Rec): Rec {
  const body: Rec = {};
  for (const f of DRAFT_FIELDS) body[f] = draft[f];
  body.group_key = draft.group_key ?? '';
  body.sort_order = typeof draft.sort_order === 'number' ? draft.sort_order : 0;
  return body;
}

export const permissionLabel = (visibility: unknown) => (visibility === 'public' ? '公开' : '私有');

/** Icon choices of the model table (a stored value outside the list is kept and shown as itself). */
export const KEY_PAGE_ICONS: ReadonlyArray<[string, string]> = [
  ['openai', 'OpenAI'],
  ['banana', 'Banana'],
  ['chatgpt', 'ChatGPT'],
  ['seedream', 'Seedream'],
  ['gemini', 'Gemini / Google G'],
  ['memefast_gemini', 'Memefast Gemini (G)'],
  ['google', 'Google G'],
  ['sora', 'Sora (S)'],
  ['voe', 'VOE (V)'],
  ['grok', 'Grok 1.5 (X)'],
  ['deepseek', 'DeepSeek (D)'],
  ['video', 'Video (V)'],
  ['tts', 'TTS (T)'],
  ['voice_clone', 'Voice Clone (C)'],
  ['suno', 'Suno Music (M)'],
  ['minimax', 'MiniMax (M)'],
  ['gray_openai', 'Gray OpenAI'],
  ['gray_banana', 'Gray Banana'],
  ['default', 'Default'],
  ['none', '无图标'],
];

/** The icon choices, with a stored value outside the list added so a save keeps it. */
export function iconChoices(current: unknown): Array<[string, string]> {
  const list = [...KEY_PAGE_ICONS];
  if (typeof current === 'string' && current && !list.some(([v]) => v === current))
    list.push([current, current]);
  return list;
}
