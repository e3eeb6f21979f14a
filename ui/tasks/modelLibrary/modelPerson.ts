// The model-person generator's rules: the form and its defaults, the recommended values per gender and
// market, the prompt of one age group and the negative prompt, the entries of a generation and their
// checks, the result of a finished task, the saved metadata and the stored form of the result list.
import { AGES, OPTION_TABLES, optionOf, type OptionField } from './modelOptions';

export const MODEL_PERSON_LIMIT = 12;
export const PAGE_KEY = 'model-system';
export const GALLERY_DIR = 'shengcheng-mote';
export const ROUTE = '/ecommerce/model-library';
export const TASK_TYPE = 'model_library';
export const STATE_KEY = 'amq_model_system_state';
export const REFERENCES_KEY = 'pm_model-system:referenceImages';
export const MAX_REFERENCES = 3;

export interface ModelPersonForm {
  gender: string;
  selectedAges: string[];
  perAgeCount: number;
  market: string;
  region: string;
  skin: string;
  body: string;
  faceFeatures: string[];
  hairLength: string;
  hairStyle: string;
  temperaments: string[];
  identities: string[];
  expression: string;
  pose: string;
  shot: string;
  angle: string;
  lens: string;
  depth: string;
  photographyStyle: string;
  lighting: string;
  commercialStyle: string;
  referenceMode: string;
  aspectRatio: string;
  size: string;
  extraPrompt: string;
  recommendationTouched: Record<string, true>;
}

export const DEFAULT_FORM: Readonly<ModelPersonForm> = Object.freeze({
  gender: 'female',
  selectedAges: ['young_adult', 'mature_young'],
  perAgeCount: 1,
  market: 'auto',
  region: 'east_asia',
  skin: 'natural',
  body: 'standard',
  faceFeatures: ['oval'],
  hairLength: 'auto',
  hairStyle: 'auto',
  temperaments: ['friendly'],
  identities: ['fashion'],
  expression: 'confident',
  pose: 'standing',
  shot: 'full',
  angle: 'eye',
  lens: '85mm',
  depth: 'natural',
  photographyStyle: 'catalog',
  lighting: 'commercial',
  commercialStyle: 'premium',
  referenceMode: 'attributes',
  aspectRatio: '3:4',
  size: '1K',
  extraPrompt: '自然光影，干净高级背景，适合电商详情页和主图延展使用。',
  recommendationTouched: {},
});

export const RECOMMENDED_FIELDS = [
  'region',
  'skin',
  'body',
  'faceFeatures',
  'hairLength',
  'hairStyle',
  'temperaments',
  'identities',
  'expression',
  'photographyStyle',
  'lighting',
  'commercialStyle',
] as const;
export type RecommendedField = (typeof RECOMMENDED_FIELDS)[number];
export type Recommendation = Pick<ModelPersonForm, RecommendedField>;

type Preset = Partial<Recommendation>;

/** What every recommendation starts from: the form's starting values of the recommended fields. */
const BASE = Object.fromEntries(RECOMMENDED_FIELDS.map((f) => [f, DEFAULT_FORM[f]])) as Recommendation;

const MARKET_PRESETS: Record<string, Preset> = {
  western: {
    region: 'western',
    skin: 'fair',
    faceFeatures: ['cheekbones', 'thick_brows'],
    temperaments: ['professional', 'friendly'],
    expression: 'confident',
    photographyStyle: 'lifestyle',
    lighting: 'natural',
    commercialStyle: 'amazon',
  },
  japan: {
    region: 'east_asia',
    skin: 'fair',
    faceFeatures: ['oval', 'double_eyelids'],
    temperaments: ['gentle', 'friendly'],
    expression: 'smile',
    photographyStyle: 'catalog',
    lighting: 'soft',
    commercialStyle: 'premium',
  },
  korea: {
    region: 'east_asia',
    skin: 'fair',
    faceFeatures: ['oval', 'long_lashes'],
    hairLength: 'medium',
    hairStyle: 'wavy',
    temperaments: ['luxury', 'elegant'],
    expression: 'confident',
    photographyStyle: 'editorial',
    lighting: 'soft',
    commercialStyle: 'zara',
  },
  southeast_asia: {
    region: 'southeast_asia',
    skin: 'natural',
    temperaments: ['friendly', 'vibrant'],
    expression: 'smile',
    photographyStyle: 'lifestyle',
    lighting: 'natural',
  },
  middle_east: {
    region: 'middle_east',
    skin: 'tan',
    faceFeatures: ['cheekbones'],
    temperaments: ['luxury', 'elegant'],
    expression: 'confident',
    photographyStyle: 'campaign',
    lighting: 'commercial',
    commercialStyle: 'premium',
  },
  latin: {
    region: 'latin',
    skin: 'tan',
    faceFeatures: ['cheekbones'],
    temperaments: ['vibrant', 'friendly'],
    expression: 'happy',
    photographyStyle: 'lifestyle',
    lighting: 'natural',
  },
};

const GENDER_PRESETS: Record<string, Preset> = {
  female: {
    body: 'tall',
    faceFeatures: ['oval', 'long_lashes'],
    hairLength: 'long',
    hairStyle: 'wavy',
    identities: ['fashion'],
  },
  male: {
    body: 'athletic',
    faceFeatures: ['square', 'thick_brows'],
    hairLength: 'short',
    hairStyle: 'straight',
    identities: ['fashion', 'professional'],
  },
  androgynous: {
    body: 'standard',
    faceFeatures: ['oval', 'cheekbones'],
    hairLength: 'medium',
    hairStyle: 'straight',
    identities: ['fashion'],
  },
};

const union = (...lists: Array<readonly string[] | undefined>) => [...new Set(lists.flatMap((l) => l ?? []))];

/** The twelve recommended values: base, then the market's preset, then the gender's; lists merged. */
export function recommendModelDefaults(gender: string, market: string): Recommendation {
  const m = MARKET_PRESETS[market] ?? {};
  const g = GENDER_PRESETS[gender] ?? {};
  const out: Recommendation = { ...BASE, ...m, ...g };
  out.faceFeatures = union(BASE.faceFeatures, m.faceFeatures, g.faceFeatures).slice(0, 4);
  out.identities = union(BASE.identities, m.identities, g.identities).slice(0, 2);
  out.temperaments =
    m.temperaments || g.temperaments
      ? union(m.temperaments, g.temperaments).slice(0, 3)
      : [...BASE.temperaments];
  return out;
}

/** Writes the recommendation into the form, leaving the fields the user set by hand. */
export function applyRecommendation(form: ModelPersonForm, rec: Recommendation): ModelPersonForm {
  const next = { ...form } as Record<string, unknown>;
  for (const f of RECOMMENDED_FIELDS) if (!form.recommendationTouched[f]) next[f] = rec[f];
  return next as unknown as ModelPersonForm;
}

const fragment = (field: OptionField, key: string) => optionOf(field, key).prompt;
const fragments = (field: OptionField, keys: readonly string[]) =>
  keys.map((k) => fragment(field, k)).join(', ');

export const IDENTITY_KEEP_LINE =
  '垫图形象保持模式：保持上传模特为同一个人，不要生成不同面孔；在所有生成结果中保持人物身份一致。';
export const ORIGINAL_PERSON_LINE = '生成一个完全原创的新人物；不要像任何已有真实个体。';
export const QUALITY_LINE =
  '专业电商时尚摄影，自然皮肤质感，真实面部结构，真实可信的光影，高质量商业广告质感，干净背景，适合电商营销使用。';
export const CHILD_SAFETY_LINE =
  '儿童安全的商业摄影，服装符合年龄，表情自然纯真，不要诱导性姿态，不要成人化造型。';
const CHILD_AGES = new Set(['baby', 'young_child', 'child', 'teenager']);

/** The prompt of one age group. */
export function buildModelPersonPrompt(
  form: ModelPersonForm,
  ageKey: string,
  referenceCount: number,
): string {
  const labelled = (label: string, text: string) => label + '： ' + text;
  const hair = [fragment('hairLength', form.hairLength), fragment('hairStyle', form.hairStyle)]
    .filter((t) => t !== '')
    .join(', ');
  const lines = [
    '生成一位原创电商商业模特。',
    labelled('性别', fragment('gender', form.gender)),
    labelled('年龄', fragment('selectedAges', ageKey)),
    labelled('市场', fragment('market', form.market)),
    labelled('地区', fragment('region', form.region)),
    labelled('肤色', fragment('skin', form.skin)),
    labelled('身材', fragment('body', form.body)),
    labelled(
      '面部特征',
      form.faceFeatures.length > 0 ? fragments('faceFeatures', form.faceFeatures) : '自然真实的面部特征',
    ),
    labelled('发型发长', hair),
    labelled('气质', fragments('temperaments', form.temperaments)),
    labelled('身份定位', fragments('identities', form.identities)),
    labelled('表情', fragment('expression', form.expression)),
    labelled('姿态', fragment('pose', form.pose)),
    labelled(
      '镜头与构图',
      [
        fragment('shot', form.shot),
        fragment('angle', form.angle),
        fragment('lens', form.lens),
        fragment('depth', form.depth),
      ].join(', '),
    ),
    labelled('灯光', fragment('lighting', form.lighting)),
    labelled('摄影风格', fragment('photographyStyle', form.photographyStyle)),
    labelled('商业风格', fragment('commercialStyle', form.commercialStyle)),
    referenceCount > 0 ? fragment('referenceMode', form.referenceMode) : '',
    form.referenceMode === 'identity' ? IDENTITY_KEEP_LINE : ORIGINAL_PERSON_LINE,
    QUALITY_LINE,
    CHILD_AGES.has(ageKey) ? CHILD_SAFETY_LINE : '',
    form.extraPrompt.trim(),
  ];
  return lines.filter((l) => l !== '').join('\n');
}

export function negativePrompt(referenceMode: string): string {
  return referenceMode === 'identity'
    ? '低质量，模糊，面部畸形，不真实人体结构，变成不同人物，身份改变，面部不一致，重复人物，文字，水印，标志，过度磨皮的塑料质感皮肤'
    : '低质量，模糊，面部畸形，不真实人体结构，重复人物，文字，水印，标志，过度磨皮的塑料质感皮肤，复制参考人物身份';
}

export type EntryStatus = 'queued' | 'running' | 'success' | 'failed';

export interface ModelPersonTask {
  id: string;
  ageKey: string;
  ageLabel: string;
  prompt: string;
  status: EntryStatus;
  taskId?: string | number;
  imageUrl?: string;
  localPath?: string;
  savedAt?: string;
  error?: string;
}

export const totalOf = (form: Pick<ModelPersonForm, 'selectedAges' | 'perAgeCount'>) =>
  form.selectedAges.length * form.perAgeCount;

/** The warning that stops a generation, in the order checked; null when it may go. */
export function generationBlocker(
  form: ModelPersonForm,
  model: string | undefined,
  referenceCount: number,
): string | null {
  if (form.selectedAges.length === 0) return '请至少选择一个年龄段';
  if (totalOf(form) > MODEL_PERSON_LIMIT)
    return '单次最多生成 ' + MODEL_PERSON_LIMIT + ' 张，请减少年龄段或数量';
  if (!model) return '请先选择绘图模型';
  if (form.referenceMode === 'identity' && referenceCount === 0) return '形象保持模式需要先上传模特参考图';
  return null;
}

const random4 = () => Math.random().toString(36).slice(2, 6).padEnd(4, '0');

/** One queued entry per age group and copy, in that order, labelled 青年-1 … when there are copies. */
export function buildEntries(
  form: ModelPersonForm,
  referenceCount: number,
  now = Date.now(),
): ModelPersonTask[] {
  const entries: ModelPersonTask[] = [];
  for (const ageKey of form.selectedAges) {
    const label = optionOf('selectedAges', ageKey).label;
    const prompt = buildModelPersonPrompt(form, ageKey, referenceCount);
    for (let i = 0; i < form.perAgeCount; i++) {
      entries.push({
        id: `${ageKey}-${now}-${i}-${random4()}`,
        ageKey,
        ageLabel: form.perAgeCount > 1 ? `${label}-${i + 1}` : label,
        prompt,
        status: 'queued',
      });
    }
  }
  return entries;
}

export const ALL_AGES = AGES.map((a) => a.key);

/** The result address of a finished task: its first image URL, else its first Base64 image as a data URL. */
export function resultAddress(
  result: { imageUrls?: string[]; base64Data?: string[] } | undefined,
): string | null {
  const url = result?.imageUrls?.find((u) => typeof u === 'string' && u !== '');
  if (url) return url;
  const b64 = result?.base64Data?.find((b) => typeof b === 'string' && b !== '');
  if (b64) return 'data:image/png;base64,' + b64.replace(/^data:image\/[a-z+.-]+;base64,/i, '');
  return null;
}

/** The PNG text of a saved person: the request, the age group and the form's labels. */
export function savedMetadata(
  form: ModelPersonForm,
  entry: Pick<ModelPersonTask, 'prompt' | 'ageKey' | 'ageLabel'>,
  model: string,
  referenceCount: number,
  now = new Date(),
): Record<string, string> {
  const label = (field: OptionField, key: string) => optionOf(field, key).label;
  return {
    taskType: TASK_TYPE,
    prompt: entry.prompt,
    negative_prompt: negativePrompt(form.referenceMode),
    model,
    aspect_ratio: form.aspectRatio,
    size: form.size,
    resolution: form.size,
    ref_images: String(referenceCount),
    created_at: now.toISOString(),
    ageKey: entry.ageKey,
    ageLabel: entry.ageLabel,
    gender: label('gender', form.gender),
    market: label('market', form.market),
    region: label('region', form.region),
    skin: label('skin', form.skin),
    body: label('body', form.body),
    pose: label('pose', form.pose),
    photographyStyle: label('photographyStyle', form.photographyStyle),
    lighting: label('lighting', form.lighting),
    lens: label('lens', form.lens),
    depth: label('depth', form.depth),
    referenceMode: label('referenceMode', form.referenceMode),
  };
}

/** The stored form of the result list: `imageUrl` is the local path when there is one, never a `blob:` address. */
export function storedTasks(tasks: ModelPersonTask[]): ModelPersonTask[] {
  return tasks.map((t) => {
    if (t.localPath) return { ...t, imageUrl: t.localPath };
    if (String(t.imageUrl ?? '').startsWith('blob:')) return { ...t, imageUrl: '' };
    return t;
  });
}

export const tableOf = (field: OptionField) => OPTION_TABLES[field].options;
