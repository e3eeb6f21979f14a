// Pure helpers of the model editor: the form a start opens with (new, edit, copy, suggestion), the payload
// a save sends, the console lines it writes and the parameter definitions of its parameter editor.
import { isKnownCapability } from '@core/catalogue/models-config';
import { loggableModelBody } from '@core/service/api/admin';

type Rec = Record<string, any>;

/** Object fields that the editor shows as JSON text. */
export const JSON_FIELDS = [
  'request_mapping',
  'response_mapping',
  'result_query_config',
  'api_headers',
  'example_payload',
  'example_response',
] as const;

const jsonText = (v: unknown): string =>
  v === undefined || v === null ? '{}' : typeof v === 'string' ? v : JSON.stringify(v, null, 2);

/** The form of an edited record. */
export function formFromRecord(rec: Rec): Rec {
  const form: Rec = { ...rec, capabilities: Array.isArray(rec.capabilities) ? rec.capabilities : [] };
  form.billing_mode = rec.billing_mode ?? 'param';
  form.param_definitions = Array.isArray(rec.param_definitions) ? rec.param_definitions : [];
  for (const f of JSON_FIELDS) form[f] = jsonText(rec[f]);
  return form;
}

/**
 * The form of a copy: the source less its id and times, renamed, not default. Its key box starts empty:
 * the list holds only the source's masked key, and a masked key is never sent back, so the copy uses the
 * global key unless one is typed (the box's placeholder says so).
 */
export function formFromCopy(rec: Rec): Rec {
  const { id: _id, created_at: _c, updated_at: _u, ...rest } = rec;
  const form = formFromRecord(rest);
  form.model_name = String(rec.model_name ?? '') + '-copy';
  form.display_name = String(rec.display_name ?? '') + ' (复制)';
  form.is_default = false;
  form.api_key = '';
  return form;
}

/** The form of an auto-configuration's suggestion. */
export function formFromSuggestion(suggested: Rec): Rec {
  const { url_accessible: _u, ...fields } = suggested;
  const form: Rec = { ...fields };
  form.api_method = fields.api_method ?? 'POST';
  form.billing_mode = fields.billing_mode ?? 'per_call';
  for (const f of ['api_headers', 'request_mapping', 'response_mapping'] as const) {
    if (fields[f] !== undefined && fields[f] !== null && typeof fields[f] === 'object')
      form[f] = jsonText(fields[f]);
  }
  form.example_payload = jsonText(fields.example_payload);
  form.example_response = jsonText(fields.example_response);
  if (!Array.isArray(form.param_definitions)) form.param_definitions = [];
  return form;
}

const PARAM_NAMES: Readonly<Record<string, string>> = Object.freeze({
  model: '模型',
  messages: '消息列表',
  stream: '流式输出',
  temperature: '温度',
  max_tokens: '最大 Tokens',
  image_url: '图片 URL',
  prompt: '提示词',
  images: '参考图',
  aspect_ratio: '尺寸比例',
  resolution: '分辨率',
  count: '生成数量',
});

export function paramLabel(def: Rec): string {
  if (def.label) return String(def.label);
  const name = typeof def.name === 'string' ? def.name : '';
  return PARAM_NAMES[name] ?? (name || '参数');
}

/** A key the list showed masked: never sent back. */
export const isMaskedKey = (key: string) => key.includes('****') || key.includes('•');

export function unknownCapabilities(tags: unknown): string[] {
  return (Array.isArray(tags) ? tags : []).filter((t) => !isKnownCapability(t)).map(String);
}

export function capabilityError(tags: unknown): string | null {
  const unknown = unknownCapabilities(tags);
  return unknown.length === 0
    ? null
    : `能力标签存在未知项，无法保存：${unknown.join('、')}。请从规范词表选择或使用兼容别名（如 video_analysis/text2img）。`;
}

export type PayloadResult = { payload: Rec; error?: undefined } | { payload?: undefined; error: string };

/** The body a save sends, or the text that stops it. */
export function buildPayload(form: Rec): PayloadResult {
  const { api_key: key, ...rest } = form;
  const payload: Rec = {};
  for (const [k, v] of Object.entries(rest)) if (v !== undefined) payload[k] = v;
  payload.param_definitions = (Array.isArray(form.param_definitions) ? form.param_definitions : []).map(
    (d: Rec) => ({ ...d, label: paramLabel(d) }),
  );
  for (const f of JSON_FIELDS) {
    const text = form[f];
    delete payload[f];
    if (typeof text !== 'string' || text.trim() === '') continue;
    let parsed: unknown;
    try {
      parsed = JSON.parse(text);
    } catch (e) {
      if (f === 'result_query_config') continue;
      return { error: '操作失败: ' + (e as Error).message };
    }
    if (
      f === 'result_query_config' &&
      (!parsed || typeof parsed !== 'object' || Object.keys(parsed as object).length === 0)
    )
      continue;
    payload[f] = parsed;
  }
  if (typeof key === 'string' && key !== '' && !isMaskedKey(key)) payload.api_key = key;
  return { payload };
}

/** The save's console lines: the payload without its key and with header values as "***". */
export function logPayload(payload: Rec): void {
  console.log('[DEBUG] Submit payload:', JSON.stringify(loggableModelBody(payload), null, 2));
  console.log('[DEBUG] Field names:', Object.keys(payload));
}

// Parameter editor.
export interface ParamForm {
  name?: string;
  label?: string;
  type?: string;
  required?: boolean;
  supported?: boolean;
  default?: unknown;
  placeholder?: string;
  description?: string;
  min?: number | string | null;
  max?: number | string | null;
  step?: number | string | null;
  options_json?: string;
  accept?: string;
  item_type?: string;
  json_schema?: string;
}

const filled = (v: unknown) => v !== undefined && v !== null && v !== '';

/** The definition the parameter form saves, or the text that refuses it. */
export function buildParamDefinition(f: ParamForm): { def: Rec; error?: undefined } | { error: string } {
  const def: Rec = {
    name: f.name,
    type: f.type,
    label: f.label,
    description: f.description,
    required: !!f.required,
    default: f.default,
    placeholder: f.placeholder,
    supported: f.supported !== false,
  };
  if (filled(f.options_json)) {
    try {
      def.options = JSON.parse(String(f.options_json));
    } catch {
      return { error: 'options_json 格式错误，请检查 JSON 语法' };
    }
  }
  if (f.type === 'number' || f.type === 'integer') {
    for (const k of ['min', 'max', 'step'] as const) if (filled(f[k])) def[k] = Number(f[k]);
  }
  if (f.type === 'file' && filled(f.accept)) def.accept = f.accept;
  if (f.type === 'array' && filled(f.item_type)) def.item_type = f.item_type;
  if (f.type === 'json' && filled(f.json_schema)) {
    try {
      def.schema = JSON.parse(String(f.json_schema));
    } catch {
      return { error: 'json_schema 格式错误，请检查 JSON 语法' };
    }
  }
  for (const k of Object.keys(def)) if (def[k] === undefined) delete def[k];
  return { def };
}

/** The parameter form of an existing definition. */
export function paramFormOf(def: Rec): ParamForm {
  return {
    ...def,
    options_json: def.options !== undefined ? JSON.stringify(def.options, null, 2) : undefined,
    json_schema: def.schema !== undefined ? JSON.stringify(def.schema, null, 2) : undefined,
  };
}

/** The list after saving a definition: replacing the one being edited, else appended. */
export function withParam(list: readonly Rec[], def: Rec, editingIndex: number | null): Rec[] {
  if (editingIndex === null || editingIndex < 0 || editingIndex >= list.length) return [...list, def];
  return list.map((d, i) => (i === editingIndex ? def : d));
}

/** "适用: …" of a definition, or null when it applies to all. */
export function appliesTo(def: Rec): string | null {
  const by = def.supported_by;
  if (!Array.isArray(by) || by.length === 0 || by[0] === '*') return null;
  return '适用: ' + by.join(', ');
}

/** The form fields a probe's suggestion fills (the editor's "自动配置"). */
export const AUTO_CONFIG_FIELDS = [
  'provider',
  'model_type',
  'capabilities',
  'api_endpoint',
  'api_headers',
  'direct_download',
  'param_definitions',
  'request_mapping',
  'response_mapping',
  'example_payload',
  'example_response',
  'billing_mode',
  'base_cost',
  'per_k_cost',
] as const;

/** A failed probe: no success and no sample of the reply. */
export const probeFailed = (detected: Rec | undefined) =>
  !detected || (detected.test_success === false && detected.api_response_sample === undefined);

/** The fields the editor takes from a suggestion in its own "自动配置", in text form where it shows text. */
export function autoConfigFill(suggested: Rec): Rec {
  const s = formFromSuggestion(suggested);
  const out: Rec = {};
  for (const f of AUTO_CONFIG_FIELDS) if (s[f] !== undefined) out[f] = s[f];
  out.billing_mode = suggested.billing_mode ?? 'per_call';
  return out;
}
