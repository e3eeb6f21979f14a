// The super detail page's analysis and page prompts: the analysis request, the reading of its answer into
// product facts, brand DNA and one brief per direction, the text form of a brief and its edit, the form
// values the answer suggests, the drawing prompt of one page, and the guard that keeps analysis-layer text
// out of drawing prompts.
import { normalizeList } from '@core/service/normalizeList';
import { parseAnalysisJson } from '@kit/json/largest';
import { buildFontPrompt, type FontSettings } from '@kit/controls/fontPrompt';
import { DETAIL_STRUCTURE_PRESETS } from '../sets/detailStructurePresets';
import {
  AUDIENCES,
  LENSES,
  LIGHTINGS,
  PRODUCT_TYPES,
  STYLES,
  SUPER_DIRECTIONS,
  directionOf,
  languageLabel,
  type SuperDetailParams,
} from './params';

export interface DetailProductFacts {
  productName: string;
  category: string;
  targetAudience: string;
  designStyle: string;
  specs: string;
  brandStory: string;
  packaging: string;
  afterSalePolicy: string;
  colorScheme: string;
  sellingPoints: string[];
  materials: string[];
  craftDetails: string[];
  detailFeatures: string[];
  scenes: string[];
  functions: string[];
  comparisonPoints: string[];
}

export interface BrandDna {
  lighting: string;
  color: string;
  typography: string;
  composition: string;
  premiumCues: string;
  layoutMotifs: string;
  emotion: string;
  avoid: string[];
}

/** The brief of one direction of this page. */
export interface DirectionBrief {
  goal: string;
  consumerIntent: string;
  productFactsToUse: string[];
  visualFocus: string;
  brandApplication: string;
  compositionSuggestion: string;
  textStrategy: string;
  avoid: string[];
}

export interface SuperDetailAnalysis {
  product: DetailProductFacts;
  brandDNA: BrandDna;
  directions: Record<string, DirectionBrief>;
  selectedParams: Record<string, unknown>;
}

/** Texts of the analysis layer that must never reach a drawing prompt. */
export const ANALYSIS_LAYER_MARKERS = [
  '【方向单一性规则',
  '【经典版全局高级感与方向边界】',
  '【CONTROL',
  '【SUPER',
  '【商品与参考图规则',
  '【高级沉浸式场景规则】',
  '【20页套图分工',
  '分析结果消费原则',
  '相邻方向的信息必须主动避让',
  '方向key必须全覆盖',
  'STRUCTURED_DATA',
] as const;

const MARKER = '【STRUCTURED_DATA】';
export const DEFAULT_SUPPLEMENT = '围绕全面优化和效果提升，分析商品事实、品牌DNA和20个详情页方向。';
export const MISSING_BRIEF_TEXT = '按用户可编辑分析文本中与当前方向相关的信息执行。';

// ---------- reading the answer ----------

const text = (v: unknown): string =>
  typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '';
const obj = (v: unknown): Record<string, unknown> =>
  v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {};

/** A list as trimmed texts; a text split at "；", ";", "、" and line breaks, each piece without its number. */
export function splitFactList(value: unknown): string[] {
  if (Array.isArray(value)) return value.map(text).filter((s) => s !== '');
  if (typeof value !== 'string') return [];
  return splitNumbered(value, /[；;、\r\n]+/, /[；;\r\n]/);
}

/**
 * A text split into pieces without their leading numbers ("1." or "2、"); numbers are removed first, at the
 * start and after the separators that are not "、" themselves, so "2、" never splits a piece off.
 */
function splitNumbered(value: string, separators: RegExp, before: RegExp): string[] {
  const numbered = new RegExp(`(^|${before.source})\\s*\\d+\\s*[.、]\\s*`, 'g');
  return value
    .replace(numbered, '$1')
    .split(separators)
    .map((p) => p.trim())
    .filter((p) => p !== '');
}

const PRODUCT_TEXTS = [
  'productName',
  'category',
  'targetAudience',
  'designStyle',
  'specs',
  'brandStory',
  'packaging',
  'afterSalePolicy',
  'colorScheme',
] as const;
const PRODUCT_LISTS = [
  'sellingPoints',
  'materials',
  'craftDetails',
  'detailFeatures',
  'scenes',
  'functions',
  'comparisonPoints',
] as const;
const DNA_TEXTS = [
  'lighting',
  'color',
  'typography',
  'composition',
  'premiumCues',
  'layoutMotifs',
  'emotion',
] as const;

function readProduct(v: Record<string, unknown>): DetailProductFacts {
  const out = {} as Record<string, unknown>;
  for (const k of PRODUCT_TEXTS) out[k] = text(v[k]);
  for (const k of PRODUCT_LISTS) out[k] = splitFactList(v[k]);
  return out as unknown as DetailProductFacts;
}

function readDna(v: Record<string, unknown>): BrandDna {
  const out = {} as Record<string, unknown>;
  for (const k of DNA_TEXTS) out[k] = text(v[k]);
  out.avoid = splitFactList(v.avoid);
  return out as unknown as BrandDna;
}

export function emptyBrief(key: string): DirectionBrief {
  return {
    goal: directionOf(key)?.analysisKey ?? key,
    consumerIntent: '',
    productFactsToUse: [],
    visualFocus: '',
    brandApplication: '',
    compositionSuggestion: '',
    textStrategy: '',
    avoid: [],
  };
}

function readBrief(key: string, v: Record<string, unknown>): DirectionBrief {
  return {
    goal: text(v.goal) || (directionOf(key)?.analysisKey ?? key),
    consumerIntent: text(v.consumerIntent),
    productFactsToUse: splitFactList(v.productFactsToUse),
    visualFocus: text(v.visualFocus),
    brandApplication: text(v.brandApplication) || text(v.styleApplication),
    compositionSuggestion: text(v.compositionSuggestion),
    textStrategy: text(v.textStrategy),
    avoid: splitFactList(v.avoid),
  };
}

function parseObject(body: string): Record<string, unknown> | null {
  const first = body.indexOf('{');
  const last = body.lastIndexOf('}');
  if (first >= 0 && last > first) {
    try {
      const v = JSON.parse(body.slice(first, last + 1));
      if (v && typeof v === 'object' && !Array.isArray(v)) return v as Record<string, unknown>;
    } catch {
      // the tolerant extractor below
    }
  }
  const repaired = parseAnalysisJson(body);
  if (!repaired) return null;
  try {
    const v = JSON.parse(repaired);
    return v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

/** The structured analysis of an answer: every one of the twenty directions present; nothing when no object parses. */
export function parseSuperAnalysis(answer: string | null | undefined): SuperDetailAnalysis | null {
  if (!answer || !answer.trim()) return null;
  const at = answer.indexOf(MARKER);
  const body = at >= 0 ? answer.slice(at + MARKER.length) : answer;
  const o = parseObject(body);
  if (!o) return null;
  const product = o.product !== undefined ? obj(o.product) : o;
  const dna = obj(o.brandDNA ?? o.styleDNA);
  const given = obj(o.directions);
  const directions: Record<string, DirectionBrief> = {};
  for (const d of SUPER_DIRECTIONS) directions[d.key] = readBrief(d.key, obj(given[d.key]));
  return {
    product: readProduct(product),
    brandDNA: readDna(dna),
    directions,
    selectedParams: obj(o.selectedParams),
  };
}

// ---------- briefs as text ----------

/** A brief as the labelled lines of its non-empty parts. */
export function renderDirectionBrief(brief: DirectionBrief | null | undefined): string {
  if (!brief) return MISSING_BRIEF_TEXT;
  const facts = normalizeList(brief.productFactsToUse).join('；');
  const avoid = normalizeList(brief.avoid).join('；');
  const parts: Array<[string, string]> = [
    ['目标', text(brief.goal)],
    ['消费者意图', text(brief.consumerIntent)],
    ['本方向使用商品事实', facts],
    ['视觉焦点', text(brief.visualFocus)],
    ['品牌DNA应用', text(brief.brandApplication)],
    ['构图建议', text(brief.compositionSuggestion)],
    ['文字策略', text(brief.textStrategy)],
    ['必须避开', avoid],
  ];
  return parts
    .filter(([, v]) => v !== '')
    .map(([label, v]) => `【${label}】${v}`)
    .join('\n');
}

/** The rendered brief of a key, else the fallback. */
export function directionTextOrFallback(
  analysis: SuperDetailAnalysis | null | undefined,
  key: string,
  fallback: string,
): string {
  const rendered = renderDirectionBrief(analysis?.directions?.[key]);
  return rendered === '' || rendered === MISSING_BRIEF_TEXT ? fallback : rendered;
}

const EDIT_LABELS: Array<[keyof DirectionBrief, string[]]> = [
  ['goal', ['目标']],
  ['consumerIntent', ['消费者意图']],
  ['productFactsToUse', ['本方向使用商品事实', '只消费商品事实', '商品事实']],
  ['visualFocus', ['视觉焦点']],
  ['brandApplication', ['品牌DNA应用', '品牌应用']],
  ['compositionSuggestion', ['构图建议', '构图']],
  ['textStrategy', ['文字策略', '文字']],
  ['avoid', ['必须避开', '避开']],
];
const LIST_FIELDS = new Set<keyof DirectionBrief>(['productFactsToUse', 'avoid']);

/** The value after a label at the start of a line: "label：", "label:" or "【label】". */
function labelled(line: string, label: string): string | undefined {
  const t = line.trim();
  if (t.startsWith(`【${label}】`)) return t.slice(label.length + 2).trim();
  if (t.startsWith(label + '：') || t.startsWith(label + ':')) return t.slice(label.length + 1).trim();
  return undefined;
}

const splitEditList = (v: string) => splitNumbered(v, /[；;、,，]+/, /[；;,，]/);

/** An edited brief: labelled lines replace their fields; text without any label replaces the goal. */
export function parseDirectionEdit(edited: string, previous: DirectionBrief): DirectionBrief {
  const lines = edited.split(/\r?\n/);
  const next: DirectionBrief = { ...previous };
  let found = false;
  for (const [field, labels] of EDIT_LABELS) {
    let value: string | undefined;
    for (const line of lines) {
      for (const label of labels) {
        value = labelled(line, label);
        if (value !== undefined) break;
      }
      if (value !== undefined) break;
    }
    if (value === undefined) continue;
    found = true;
    (next as unknown as Record<string, unknown>)[field] = LIST_FIELDS.has(field)
      ? splitEditList(value)
      : value;
  }
  if (found) return next;
  const whole = edited.trim();
  return whole ? { ...previous, goal: whole } : previous;
}

// ---------- the analysis request ----------

export const SUPER_DETAIL_ANALYST_PROMPT = [
  '你是电商详情页图片分析师、品牌视觉策略师和高级电商视觉策划。',
  '商品事实只来自商品图；品牌图只提供视觉DNA（灯光、色彩、构图、字体与版式气质、材质表现、情绪氛围），品牌图中的其它商品、Logo、文字或包装绝不是本商品的事实；无法确认的内容写“无法从图片确认”。',
  '目标：围绕“全面优化和效果提升”，为20个详情页方向输出可直接进入绘图提示词的结构化草案；每个方向目标单一、视觉焦点唯一、只消费自己的字段，并与相邻方向硬区分。',
  DETAIL_STRUCTURE_PRESETS.super.boundaryRules,
  '只输出【STRUCTURED_DATA】后接一个可 JSON.parse 的合法 JSON 对象；禁止 Markdown、解释文字、代码块。',
  'JSON 必须包含 product、brandDNA、directions、selectedParams。',
  'product 字段：productName、category、targetAudience、designStyle、specs、brandStory、packaging、afterSalePolicy、colorScheme（文本）；sellingPoints（按优先级）、materials（按颜色、纹理、光泽、重量感、细腻度、高级感六个维度描述）、craftDetails、detailFeatures、scenes、functions、comparisonPoints（列表）；规格不得留空，无法确认时写“无法从图片确认”。',
  'brandDNA 字段：lighting、color、typography、composition、premiumCues、layoutMotifs、emotion（文本）与 avoid（列表）；所有画面均为明亮光照，禁止暗调、低照度或剪影风格。',
  'directions 必须且只能完整覆盖用户给出的全部方向 key；每个 key 包含 goal、consumerIntent、productFactsToUse、visualFocus、brandApplication、compositionSuggestion、textStrategy、avoid 八个字段。',
  'selectedParams 只能从用户给出的候选值中选择：不要编造候选项以外的新枚举。',
  'goal=本页必须提升的效果；productFactsToUse=只写本方向需要的商品事实；visualFocus=唯一一个视觉焦点；brandApplication=品牌DNA如何落到本页；compositionSuggestion=服务于视觉焦点的构图；textStrategy=每张图至少一个极简标题或核心文案，从分析中提炼而非方向名称（例如实木家具场景页标题写“晨光木语”而不是“场景系列”），不得编造价格、销量或证书；avoid=相邻方向负责的内容。',
  '输出必须短、准、自然语言可编辑，并能直接给 gpt-image-2 或 nano-banana-2 绘图消费。',
].join('\n\n');

/** The user prompt of the analysis for n product images and b brand images. */
export function buildAnalysisUserPrompt(
  form: SuperDetailParams,
  n: number,
  b: number,
  supplement: string,
): string {
  const lines: string[] = [];
  lines.push(`图片顺序：1-${n}=商品图，只识别当前商品真实外观/材质/结构/功能/卖点。`);
  lines.push(
    b > 0
      ? `${n + 1}-${n + b}=品牌图/品牌参考图，只提取品牌视觉DNA，不复制其中的其它商品、Logo、文字或包装。`
      : '无品牌参考图，请基于商品自身品类和用户参数建立原创品牌视觉策略。',
  );
  lines.push('');
  lines.push(
    `当前用户参数：平台=${form.platform}；人群=${form.audience}；商品类型=${form.productType}；风格=${form.style}；镜头=${form.lens}；灯光=${form.lighting}；主目标=${form.mainGoal}；辅助目标=${form.subGoals.join('、')}；语言=${languageLabel(form.language)}；商业化强度=${form.promotion}；细节密度=${form.density}；信息密度=${form.infoDensity}。`,
  );
  lines.push('');
  lines.push(
    `候选项限制：productType=${PRODUCT_TYPES.join('、')}；audience=${AUDIENCES.join('、')}；style=${STYLES.join('、')}；lens=${LENSES.join('、')}；lighting=${LIGHTINGS.join('、')}。`,
  );
  lines.push('');
  lines.push('方向key必须全覆盖：' + SUPER_DIRECTIONS.map((d) => d.key).join(','));
  lines.push('方向级目标边界：');
  for (const d of SUPER_DIRECTIONS) lines.push(`${d.key}(${d.analysisKey})：${d.guide}`);
  lines.push('');
  lines.push('用户/模板补充：' + supplement);
  lines.push('');
  lines.push('请输出 STRUCTURED_DATA JSON。');
  return lines.join('\n');
}

/** The first list entry equal to, containing or contained in a non-empty value. */
export function matchCandidate(value: unknown, list: readonly string[]): string | undefined {
  const v = text(value);
  if (!v) return undefined;
  return list.find((e) => e === v || e.includes(v) || v.includes(e));
}

/** The form fields an analysis fills and the labels of the updated fields, in their order. */
export function formUpdateFromAnalysis(a: SuperDetailAnalysis): {
  patch: Partial<SuperDetailParams>;
  labels: string[];
} {
  const patch: Partial<SuperDetailParams> = {};
  const labels: string[] = [];
  const sp = a.selectedParams;
  if (a.product.productName) {
    patch.productTitle = a.product.productName;
    labels.push('商品标题');
  }
  const points = normalizeList(a.product.sellingPoints).slice(0, 8);
  if (points.length) {
    patch.sellingPoints = points;
    labels.push('卖点');
  }
  const pick = (
    field: 'productType' | 'audience' | 'style' | 'lens' | 'lighting',
    label: string,
    list: readonly string[],
    fallback?: string,
  ) => {
    const m = matchCandidate(sp[field], list) ?? (fallback ? matchCandidate(fallback, list) : undefined);
    if (m) {
      patch[field] = m;
      labels.push(label);
    }
  };
  pick('productType', '商品类型', PRODUCT_TYPES, a.product.category);
  pick('audience', '目标人群', AUDIENCES, a.product.targetAudience);
  pick('style', '风格', STYLES, a.product.designStyle);
  pick('lens', '镜头', LENSES);
  pick('lighting', '灯光', LIGHTINGS, a.brandDNA.lighting);
  const n = a.brandDNA;
  patch.brandDNA = (
    [
      ['灯光：', n.lighting],
      ['色彩：', n.color],
      ['字体/版式：', n.typography],
      ['构图：', n.composition],
      ['高级感：', n.premiumCues],
      ['版式母题：', n.layoutMotifs],
      ['情绪：', n.emotion],
    ] as const
  )
    .filter(([, v]) => v)
    .map(([l, v]) => l + v)
    .join('\n');
  labels.push('品牌DNA');
  return { patch, labels };
}

// ---------- the page prompt ----------

export interface PagePromptInput {
  editableText: string;
  analysis: SuperDetailAnalysis | null;
  directionKey: string;
  form: SuperDetailParams;
  font: FontSettings;
  productImageCount: number;
  brandImageCount: number;
  productFidelityText: string;
  textFidelityBlock?: string;
  textFidelityRule?: string;
}

const BRAND_SCENE_BLOCK =
  '【参考图场景还原（绝对硬约束 · 与参考图同源时启用）】本次输入含品牌/场景参考图，其场景环境/空间层次/光线氛围/构图景别/色彩倾向/材质表现必须按参考图还原保持；不得更换为无关场景、棚拍、广告大片或与参考图无关的光线方向；仅商品外观（按下方「商品执行约束」绝对硬约束）与品牌文字/Logo/包装细节（按上方 referenceRule）允许分别独立执行。';

/** The drawing prompt of one direction. */
export function buildSuperPagePrompt(p: PagePromptInput): string {
  const d = directionOf(p.directionKey);
  const label = d?.uiLabel || d?.analysisKey || p.directionKey;
  const brief = p.analysis?.directions?.[p.directionKey];
  const n = p.analysis?.brandDNA;
  const f = p.form;
  const g = languageLabel(f.language);
  const b = p.brandImageCount;
  const out: string[] = [];
  if (b > 0) out.push(BRAND_SCENE_BLOCK + '\n');
  out.push('你是一名世界级电商详情页视觉设计师。本次只生成当前方向的一张详情页图片，不输出提示词文档。\n\n');
  out.push(`【当前方向】${label}（${p.directionKey}）\n`);
  out.push('【方向执行要求】只生成当前方向的一张图，只表达当前方向的一个核心信息，不加入其它方向内容。\n');
  out.push('【当前方向消费信息】\n' + renderDirectionBrief(brief) + '\n');
  out.push(
    '【用户可编辑的当前方向信息】\n' + (p.editableText.trim() || '严格依据商品图和当前方向执行。') + '\n',
  );
  if (p.textFidelityBlock) out.push('\n' + p.textFidelityBlock + '\n');
  out.push(
    '【商品执行约束】第1张输入图是当前商品主体参考；保持商品结构、颜色、材质纹理、Logo、标签及商品原有文字不变，其它输入图只按声明角色使用。\n',
  );
  out.push(
    (b > 0
      ? `商品图在前，后续${b}张为品牌参考图；品牌图只提供灯光、色彩、构图、字体/版式气质和材质表现参考，不复制其中其它商品、Logo、文字或包装。`
      : '当前没有品牌参考图，只依据商品和当前方向信息原创设计。') + '\n\n',
  );
  const avoid = n && n.avoid.length ? n.avoid.join('；') : '';
  out.push(
    [
      '【品牌DNA】',
      '灯光：' + (n?.lighting || f.brandDNA || '按商品和方向推导'),
      '色彩：' + (n?.color || f.style),
      '字体/版式：' + (n?.typography || '现代电商可读排版'),
      '构图：' + (n?.composition || f.lens),
      '高级感线索：' + (n?.premiumCues || f.mainGoal),
      '版式母题：' + (n?.layoutMotifs || '清晰层级、强视觉焦点'),
      '情绪氛围：' + (n?.emotion || f.style),
      '避让：' + (avoid || '不复制参考图品牌文字、不虚构认证、不输出无依据承诺'),
    ].join('\n') + '\n\n',
  );
  out.push(
    [
      '【用户参数】',
      '平台：' + f.platform,
      '目标人群：' + f.audience,
      '商品类型：' + f.productType,
      '风格：' + f.style,
      '镜头：' + f.lens,
      '灯光：' + f.lighting,
      '主转化目标：' + f.mainGoal,
      '辅助目标：' + f.subGoals.join('、'),
      `商业化强度：${f.promotion}/100；细节密度：${f.density}/100；信息密度：${f.infoDensity}/100`,
      '语言：' + g,
    ].join('\n') + '\n\n',
  );
  const font = buildFontPrompt(p.font);
  if (font) out.push('【字体方案】\n' + font + '\n');
  out.push(
    '【最终图像要求】围绕当前方向和目标输出一张完整的详情页图片，只传达一个核心信息；可以有少量短标题或标签，但不得出现分析内容、提示词说明、章节标题、编号列表或大段营销文案；' +
      `新增文案必须使用${g}；商品图上的原有文字、Logo、标签必须原样保留。` +
      '画面达到商业摄影品质，构图、光线、色彩与排版都服务于当前方向。' +
      p.productFidelityText,
  );
  if (p.textFidelityRule) out.push('\n（商品文字保真）' + p.textFidelityRule);
  return out.join('');
}

/** Refuses a prompt that carries text of the analysis layer (the first marker in list order). */
export function assertNoAnalysisClauses(prompt: string, name: string): string {
  const marker = ANALYSIS_LAYER_MARKERS.find((m) => prompt.includes(m));
  if (marker) throw new Error(`${name} 包含分析层内部条款「${marker}」，已阻止提交`);
  return prompt;
}
