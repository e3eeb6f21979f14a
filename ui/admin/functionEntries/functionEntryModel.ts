// The function-entry page's rules: the defaults of an entry by its key (else by its feature's route), the
// feature choices of the add dialog, the shown name of an entry and the body a creation sends.
import { FEATURE_REGISTRY, type FeatureEntry } from '@core/shop/featureRegistry';

export interface EntryDefaults {
  entry_location: string;
  model_type: string;
  capability: string;
  allow_user_select: boolean;
  is_open_to_users: boolean;
}

const row = (
  entry_location: string,
  model_type: string,
  capability: string,
  allow_user_select: boolean,
  is_open_to_users: boolean,
): EntryDefaults => ({ entry_location, model_type, capability, allow_user_select, is_open_to_users });

/** Defaults by entry key: location, model type, capability, user may choose the model, open to users. */
export const FUNCTION_ENTRY_DEFAULTS: Readonly<Record<string, EntryDefaults>> = Object.freeze({
  model_tryon: row('ecommerce', 'drawing', 'img2img', true, true),
  main_image: row('ecommerce', 'drawing', 'text2img', true, true),
  main_poster: row('ecommerce', 'drawing', 'img2img', true, true),
  product_fusion: row('ecommerce', 'drawing', 'background_replace', true, true),
  model_library: row('ecommerce', 'drawing', 'text2img', true, true),
  detail_page: row('ecommerce', 'drawing', 'detail_page', true, true),
  detail_inspiration: row('ecommerce', 'drawing', 'ecommerce_main', true, true),
  detail_replica: row('ecommerce', 'drawing', 'ecommerce_main', true, true),
  detail_replace: row('ecommerce', 'drawing', 'ecommerce_main', true, true),
  feature_image: row('ecommerce', 'drawing', 'text2img', true, true),
  expand: row('ecommerce', 'drawing', 'image_upscale', false, false),
  white_background: row('ecommerce', 'drawing', 'background_remove', true, true),
  inpaint: row('ecommerce', 'drawing', 'inpainting', true, true),
  outpaint: row('ecommerce', 'drawing', 'outpainting', true, true),
  video: row('media', 'video', 'text2video', true, false),
  character: row('media', 'video', 'text2video', true, false),
});

export const LOCATION_LABELS: Readonly<Record<string, string>> = {
  workflow: '工作流',
  ecommerce: '电商制图',
  media: '媒体生成',
  system: '系统功能',
  analysis: '分析能力',
};
export const MODEL_TYPE_LABELS: Readonly<Record<string, string>> = {
  drawing: '绘图',
  language: '语言',
  video: '视频',
};

/** The defaults of an entry: its own row, else derived from its feature's route. */
export function entryDefaults(entryKey: string, route = ''): EntryDefaults {
  const own = Object.prototype.hasOwnProperty.call(FUNCTION_ENTRY_DEFAULTS, entryKey)
    ? FUNCTION_ENTRY_DEFAULTS[entryKey]
    : undefined;
  if (own) return { ...own };
  const media = route.startsWith('/media/');
  return {
    entry_location: media ? 'media' : route.startsWith('/ecommerce/') ? 'ecommerce' : 'workflow',
    model_type: media ? 'video' : 'drawing',
    capability: media ? 'text2video' : 'ecommerce_main',
    allow_user_select: true,
    is_open_to_users: false,
  };
}

export interface FeatureChoice {
  value: string;
  label: string;
  feature: FeatureEntry;
  existing: boolean;
}

/** The registry's features with an entry key, each flagged when an entry with that key is listed. */
export function featureChoices(
  entries: ReadonlyArray<{ entry_key?: unknown }>,
  registry: readonly FeatureEntry[] = FEATURE_REGISTRY,
): FeatureChoice[] {
  const keys = new Set(entries.map((e) => String(e.entry_key ?? '')));
  return registry
    .filter((f) => !!f.entryKey)
    .map((f) => {
      const existing = keys.has(f.entryKey);
      return {
        value: f.entryKey,
        label: `${f.label}（${f.entryKey}）` + (existing ? ' — 已添加' : ''),
        feature: f,
        existing,
      };
    });
}

/** The form's starting values, before a feature is chosen. */
export const FORM_START = Object.freeze({
  is_active: true,
  is_open_to_users: false,
  allow_user_select: true,
  entry_location: 'workflow',
  model_type: 'drawing',
  capability: 'ecommerce_main',
});

/** What choosing a feature fills in the form. */
export function fillForFeature(feature: FeatureEntry): Record<string, unknown> {
  return {
    entry_key: feature.entryKey,
    entry_name: feature.label,
    ...entryDefaults(feature.entryKey, feature.route),
    is_active: true,
  };
}

/** The shown name of an entry: the registry's label of its key, else its own name. */
export function entryLabel(
  entry: { entry_key?: unknown; entry_name?: unknown },
  registry: readonly FeatureEntry[] = FEATURE_REGISTRY,
): string {
  const f = registry.find((x) => x.entryKey === entry.entry_key);
  return f?.label ?? String(entry.entry_name ?? '');
}

const FORM_FIELDS = [
  'entry_key',
  'entry_name',
  'entry_location',
  'is_open_to_users',
  'model_type',
  'capability',
  'allow_user_select',
  'is_active',
] as const;

/** The creation body: every form field but the feature choice itself. */
export function createBody(form: Record<string, unknown>): Record<string, unknown> {
  const body: Record<string, unknown> = {};
  for (const f of FORM_FIELDS) if (form[f] !== undefined) body[f] = form[f];
  return body;
}
