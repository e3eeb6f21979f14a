// What the brief set pages read and write alike of an analysis beside its briefs: the product profile, the
// style description of a "【StyleDNA】" text section, the answer text without its structured JSON, and the
// profile and style sections of the editable summary in the prompt box with their parsing back.
import { scanBalancedObject } from '@kit/json';
import {
  STRUCTURED_MARKERS,
  markerEnd,
  member,
  specText,
  toList,
  toSpecs,
  toText,
  type Spec,
} from './analysisJson';
import { STYLE_DNA_LABELS, personText, type StyleDescription } from './promptBlocks';

// The product profile.
export interface ProductProfile extends ProfileLists {
  productName: string;
  category: string;
  targetAudience: string;
  designStyle: string;
  brandStory: string;
  packaging: string;
  afterSalePolicy: string;
  styleNote: string;
  colorScheme: string;
  specs: Spec[];
}

export const PROFILE_TEXT_FIELDS = [
  'productName',
  'category',
  'targetAudience',
  'designStyle',
  'brandStory',
  'packaging',
  'afterSalePolicy',
  'styleNote',
  'colorScheme',
] as const;
export const PROFILE_LIST_FIELDS = [
  'sellingPoints',
  'materials',
  'craftDetails',
  'detailFeatures',
  'scenes',
  'functions',
  'comparisonPoints',
] as const;

/** The list fields of a product as the analyses read them (the brief set pages and the super detail page). */
export type ProfileLists = { [K in (typeof PROFILE_LIST_FIELDS)[number]]: string[] };

export const emptyProfile = (): ProductProfile => ({
  productName: '',
  category: '',
  targetAudience: '',
  designStyle: '',
  brandStory: '',
  packaging: '',
  afterSalePolicy: '',
  styleNote: '',
  colorScheme: '',
  sellingPoints: [],
  materials: [],
  craftDetails: [],
  detailFeatures: [],
  scenes: [],
  functions: [],
  comparisonPoints: [],
  specs: [],
});

export function normalizeProfile(raw: unknown): ProductProfile {
  const o = raw && typeof raw === 'object' ? (raw as Record<string, unknown>) : {};
  const p = emptyProfile();
  for (const f of PROFILE_TEXT_FIELDS) p[f] = toText(member(o, f));
  for (const f of PROFILE_LIST_FIELDS) p[f] = toList(member(o, f));
  p.specs = toSpecs(member(o, 'specs'));
  return p;
}

// The style description and the answer text.
export const emptyStyle = (): StyleDescription => ({
  scene: '',
  space: '',
  lighting: '',
  composition: '',
  color: '',
  emotion: '',
  photography: '',
  props: '',
  layoutMotifs: '',
  cinematicScenario: '',
  premiumCues: '',
  productIntegrationMethod: '',
  people: [],
});

/** The style description of the "【StyleDNA】" text section, read line by line. */
export function styleFromText(text: string): StyleDescription | null {
  const at = text.indexOf('【StyleDNA】');
  if (at < 0) return null;
  const s = emptyStyle();
  let any = false;
  for (const line of text.slice(at + '【StyleDNA】'.length).split('\n')) {
    const m = /^\s*[-•]?\s*([^:：]+)[:：]\s*(.*)$/.exec(line);
    if (!m) {
      if (line.trim().startsWith('【')) break;
      continue;
    }
    const [, label, value] = m;
    const v = value.trim();
    if (label.includes('场景') && !label.includes('空间')) s.scene = v;
    else if (label.includes('空间')) s.space = v;
    else if (label.includes('光线')) s.lighting = v;
    else if (label.includes('构图')) s.composition = v;
    else if (label.includes('色彩')) s.color = v;
    else if (label.includes('情绪')) s.emotion = v;
    else if (label.includes('摄影')) s.photography = v;
    else if (label.includes('模特')) {
      const words = v.split(/\s+/).filter(Boolean);
      s.people = [{ gender: words[0], age: words[1], style: words.slice(2).join(' ') }];
    } else continue;
    any = true;
  }
  return any ? s : null;
}

/** A text with its "【STRUCTURED_DATA】" marker and following JSON object cut out. */
export function stripStructuredJson(text: string): string {
  let out = text;
  for (const m of STRUCTURED_MARKERS) {
    const at = out.indexOf(m);
    if (at < 0) continue;
    const brace = out.indexOf('{', at);
    const end = brace >= 0 ? scanBalancedObject(out, brace) : -1;
    out = out.slice(0, at) + (end >= 0 ? out.slice(end + 1) : brace >= 0 ? '' : out.slice(at + m.length));
  }
  return out.trim();
}

// The editable summary.
export const numbered = (list: readonly string[]) => list.map((s, i) => `${i + 1}. ${s}`).join('\n');

/** The value after "label：" on the first line that starts with the label, or undefined. */
export function labelled(text: string, label: string): string | undefined {
  for (const line of text.split('\n')) {
    const t = line.trim();
    if (t.startsWith(label + '：') || t.startsWith(label + ':')) return t.slice(label.length + 1).trim();
  }
  return undefined;
}

/** The items of a list text: split at line breaks and semicolons, without their "1." numbers. */
export const splitList = (v: string | undefined) =>
  (v ?? '')
    .split(/[\n;；]/)
    .map((s) => s.replace(/^\s*\d+\s*[.、]\s*/, '').trim())
    .filter(Boolean);

/** The body of the "【title】" section up to the next section, or undefined without that section. */
export function sectionBody(text: string, title: string): string | undefined {
  const at = text.indexOf(`【${title}】`);
  if (at < 0) return undefined;
  const rest = text.slice(at + title.length + 2);
  const next = rest.search(/\n【[^】]+】/);
  return (next < 0 ? rest : rest.slice(0, next)).trim();
}

/**
 * The summary sections of a profile and a style description ("【风格参考】", its people with their
 * accessories when `peopleWithAccessories`); the page adds its briefs after them.
 */
export function profileSections(
  profile: ProductProfile,
  style: StyleDescription | null,
  peopleWithAccessories: boolean,
): string[] {
  const sections: string[] = [];
  const section = (title: string, body: string) => {
    if (body.trim()) sections.push(`【${title}】\n${body}`);
  };
  section(
    '商品基础信息',
    [
      profile.productName && '产品名称：' + profile.productName,
      profile.category && '产品品类：' + profile.category,
      profile.targetAudience && '目标人群：' + profile.targetAudience,
    ]
      .filter(Boolean)
      .join('\n'),
  );
  section('商品核心卖点', numbered(profile.sellingPoints));
  section('材质', profile.materials.join('；'));
  section('工艺细节', profile.craftDetails.join('；'));
  section('细节特征', numbered(profile.detailFeatures));
  section('设计风格', profile.designStyle);
  section('使用场景', profile.scenes.join('；'));
  section('功能用途', numbered(profile.functions));
  section('规格参数', profile.specs.map(specText).join('\n'));
  section('对比优势', numbered(profile.comparisonPoints));
  section('品牌故事', profile.brandStory);
  section('包装配件', profile.packaging);
  section('售后保障', profile.afterSalePolicy);
  section('色彩方案', profile.colorScheme);
  section('视觉风格建议', profile.styleNote);
  if (style) {
    const lines = STYLE_DNA_LABELS.map(([k, label]) => `${label}：${String(style[k] ?? '')}`);
    if (style.people.length)
      lines.push('模特特征：' + style.people.map((p) => personText(p, peopleWithAccessories)).join('、'));
    sections.push('【风格参考】\n' + lines.join('\n'));
  }
  return sections;
}

/**
 * The profile and style of a summary text over the current ones: the basic facts, selling points, after-sale
 * and product-parameter (规格) sections, and the style section (which ends at `briefsTitle`); `basic` is the body of
 * "【商品基础信息】" when the text has one.
 */
export function parseProfileSections(
  text: string,
  current: { profile: ProductProfile; style: StyleDescription | null },
  briefsTitle: string,
): { profile: ProductProfile; style: StyleDescription | null; basic: string | undefined } {
  const profile: ProductProfile = { ...current.profile };
  const basic = sectionBody(text, '商品基础信息');
  if (basic !== undefined) {
    profile.productName = labelled(basic, '产品名称') ?? profile.productName;
    profile.category = labelled(basic, '产品品类') ?? labelled(basic, '品类') ?? profile.category;
    profile.targetAudience = labelled(basic, '目标人群') ?? profile.targetAudience;
  }
  const points = sectionBody(text, '商品核心卖点');
  if (points !== undefined) profile.sellingPoints = splitList(points);
  const afterSale = sectionBody(text, '售后保障');
  if (afterSale !== undefined) profile.afterSalePolicy = afterSale;
  const specs = sectionBody(text, '规格参数');
  if (specs !== undefined) profile.specs = toSpecs(specs);

  let style = current.style;
  const styleAt = text.indexOf('【风格参考】');
  if (styleAt >= 0) {
    let body = text.slice(styleAt + '【风格参考】'.length);
    const stop = body.indexOf(briefsTitle);
    if (stop >= 0) body = body.slice(0, stop);
    const next = body.search(/\n【[^】]+】/);
    if (next >= 0) body = body.slice(0, next);
    const s = { ...(style ?? emptyStyle()) };
    for (const [k, label] of STYLE_DNA_LABELS) {
      const v = labelled(body, label);
      if (v !== undefined) (s as unknown as Record<string, unknown>)[k] = v;
    }
    style = s;
  }
  return { profile, style, basic };
}

// What both pages' analyses read and write alike.
export const ANALYSIS_USER_PREFIX =
  '注意：请完整分析所有图片中的商品外观、材质、结构、颜色、Logo、细节等全部视觉信息，不要忽略任何内容，不要简化描述。';

/** The product profile and style description of a structured answer. */
export function profileAndStyleOf<S>(
  found: Record<string, unknown>,
  normalizeStyle: (raw: unknown) => S,
): { product: ProductProfile; styleDNA: S } {
  const product = normalizeProfile(
    found.product && typeof found.product === 'object' ? found.product : found,
  );
  const styleDNA = normalizeStyle(found.styleDNA ?? found.style_dna ?? found.styleDna);
  return { product, styleDNA };
}

/** A style description's text fields of a structured answer (its people are the page's to read). */
export function styleFieldsOf(o: Record<string, unknown>): StyleDescription {
  const s = emptyStyle();
  for (const [k] of STYLE_DNA_LABELS) (s as unknown as Record<string, unknown>)[k] = toText(member(o, k));
  return s;
}

/** A style description of an answer (null for a non-object), its `people` member read by the page's `people`. */
export function styleOfAnswer(
  raw: unknown,
  people: (member: unknown) => StyleDescription['people'],
): StyleDescription | null {
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return null;
  const o = raw as Record<string, unknown>;
  const s = styleFieldsOf(o);
  s.people = people(member(o, 'people'));
  return s;
}

/** Whether a field value is only a label: up to 12 characters of a label and a colon, nothing after it. */
const LABEL_ONLY = /^[\u4e00-\u9fa5A-Za-z0-9_，、]{1,12}[:：]$/;
export const anyLabelOnly = (values: readonly unknown[]) =>
  values.some((v) => LABEL_ONLY.test(String(v ?? '').trim()));

/** What the editable summary holds: the product profile, the style description and the briefs. */
export interface SummaryAnalysis<B> {
  profile: ProductProfile;
  style: StyleDescription | null;
  briefs: Record<string, B>;
}

/** A direction of the summary: its key and the key of its brief in the analysis. */
export interface SummaryDirection {
  key: string;
  analysisKey: string;
}

/** The summary sections with the briefs' section (under its title, one block per direction) at the end. */
export function summaryWithBriefs<B>(
  sections: string[],
  briefs: Record<string, B> | null,
  directions: readonly SummaryDirection[],
  title: string,
  render: (brief: B) => string,
): string {
  if (briefs && Object.keys(briefs).length > 0) {
    const blocks = directions
      .filter((d) => briefs[d.key])
      .map((d) => `【${d.key}(${d.analysisKey})】\n${render(briefs[d.key])}`);
    sections.push(title + '\n' + blocks.join('\n\n'));
  }
  return sections.join('\n\n');
}

/**
 * The block of each direction in the briefs' section of a summary, by its heading (`【key(analysisKey)】`,
 * `【key】` or `【analysisKey】`, the first found), up to the next heading found after it: of a later
 * direction only, or of any direction.
 */
export function briefBlocks(
  text: string,
  title: string,
  directions: readonly SummaryDirection[],
  nextHeading: 'later-direction' | 'any-direction',
): Array<{ direction: SummaryDirection; block: string }> {
  const dirAt = text.indexOf(title);
  if (dirAt < 0) return [];
  const dirText = text.slice(dirAt);
  const headingAt = (d: SummaryDirection) =>
    [`【${d.key}(${d.analysisKey})】`, `【${d.key}】`, `【${d.analysisKey}】`]
      .map((h) => ({ at: dirText.indexOf(h), len: h.length }))
      .filter((h) => h.at >= 0)
      .sort((a, b) => a.at - b.at)[0];
  const located = directions.map((d) => ({ d, h: headingAt(d) }));
  return located.flatMap(({ d, h }, i) => {
    if (!h) return [];
    const later = (nextHeading === 'later-direction' ? located.slice(i + 1) : located)
      .map((x) => x.h?.at)
      .filter((at): at is number => at !== undefined && at > h.at);
    const end = later.length ? Math.min(...later) : dirText.length;
    return [{ direction: d, block: dirText.slice(h.at + h.len, end) }];
  });
}

/** The answer text without its structured JSON, or the notice of an answer that could not be read. */
export function answerTextOrNotice(text: string): string {
  const stripped = markerEnd(text) >= 0 ? stripStructuredJson(text) : text.trim();
  return (
    stripped || '分析已完成，但数据格式无法解析为结构化内容。可以尝试重新分析或在提示词框中输入补充描述。'
  );
}

/** The fields every page's direction brief has. */
export interface BriefBase {
  goal: string;
  consumerIntent: string;
  productFactsToUse: string[];
  visualFocus: string;
  styleApplication: string;
  compositionSuggestion: string;
  textStrategy: string;
  avoid: string[];
}

/** A brief with nothing filled in but its goal. */
export const emptyBriefBase = (goal = ''): BriefBase => ({
  goal,
  consumerIntent: '',
  productFactsToUse: [],
  visualFocus: '',
  styleApplication: '',
  compositionSuggestion: '',
  textStrategy: '',
  avoid: [],
});

/** Filled fields of a brief: its filled `textFields` plus non-empty facts and avoid lists. */
export function countFilledFields<B extends BriefBase>(
  brief: B | undefined,
  textFields: readonly (keyof B)[],
): number {
  if (!brief) return 0;
  let n = textFields.filter((f) => String(brief[f] ?? '').trim() !== '').length;
  if (brief.productFactsToUse.length > 0) n++;
  if (brief.avoid.length > 0) n++;
  return n;
}

/** The first lines of a brief's text, alike for every page, by label. */
export const BRIEF_HEAD_LINES: ReadonlyArray<readonly [string, (b: BriefBase) => string]> = [
  ['消费目标', (b) => b.consumerIntent || b.goal],
  ['使用商品事实', (b) => b.productFactsToUse.join('；')],
  ['视觉焦点', (b) => b.visualFocus],
  ['风格应用', (b) => b.styleApplication],
  ['构图建议', (b) => b.compositionSuggestion],
];
