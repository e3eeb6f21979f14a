// Prompt pieces that both set pages write: the field labels, the set-wide font rule, the category font
// rules, the person rules, the 【文案策略】 clean-up, the language, market and platform sections, the
// StyleDNA lines and the final requirements.
import { specText, type Spec } from './analysisJson';
import type { ReferencePerson } from './setLayoutPlan';
import {
  FONT_STRATEGIES,
  LANGUAGE_NAMES,
  LANGUAGE_TYPOGRAPHY,
  MARKET_AESTHETICS,
  PLATFORM_STYLES,
} from './styleTables';

export const FIELD_LABELS: Readonly<Record<string, string>> = Object.freeze({
  productName: '产品名称',
  category: '品类',
  targetAudience: '目标人群',
  sellingPoints: '核心卖点',
  scenes: '使用场景',
  designStyle: '设计风格',
  colorScheme: '色彩方案',
  materials: '材质',
  craftDetails: '工艺细节',
  detailFeatures: '细节特征',
  specs: '规格参数',
  comparisonPoints: '对比优势',
  brandStory: '品牌故事',
  packaging: '包装清单',
  afterSalePolicy: '售后保障',
  styleNote: '视觉风格',
  functions: '功能用途',
});

/** The set-wide font rule of a font strategy. */
export function buildSetFontConsistencyPrompt(fontStrategy: string): string {
  const f = FONT_STRATEGIES[fontStrategy];
  const title = f?.title ?? '现代商业黑体';
  const subtitle = f?.subtitle ?? '商务无衬线';
  const body = f?.body ?? '易读商业字体';
  return (
    '本套详情图统一使用同一字体体系：标题为' +
    title +
    '，副标题/卖点为' +
    subtitle +
    '，正文/参数为' +
    body +
    '；所有页面保持相同字重、字形气质、字距、行距、文字颜色逻辑和标签风格。统一文字层级：主标题最大，副标题次之，正文和参数最小；统一留白和文字安全区，文字不得遮挡商品。各页面只改变内容职责和构图，不改变整套字体体系；禁止其它字体风格混入本套图。'
  );
}

/** The analysed category's font strategy (first match wins). */
export const CATEGORY_FONT_RULES: ReadonlyArray<readonly [RegExp, string]> = Object.freeze([
  [/数码|电子|科技|手机|电脑|智能|3C|相机|耳机|音响/, 'tech-sans'],
  [/家居|家具|家纺|灯具|床垫|枕头|窗帘|沙发/, 'furniture-serif'],
  [/服装|鞋包|配饰|时尚|女装|男装|内衣|手表|首饰/, 'fashion-magazine'],
  [/美妆|护肤|香水|奢侈品|彩妆|面膜|精华|口红|化妆品/, 'beauty-luxury'],
  [/母婴|儿童|玩具|婴儿|宝宝|奶粉|纸尿裤/, 'baby-round'],
  [/食品|零食|酒水|茶叶|食材|饮料|保健食品/, 'food-brand'],
  [/运动|户外|健身|体育|骑行|露营/, 'sports-bold'],
  [/汽车|摩托车|工业|汽配|车品/, 'auto-industrial'],
  [/宠物|猫粮|狗粮|宠物用品/, 'pet-cute'],
] as const);

export function fontStrategyForCategory(category: string | undefined): string | undefined {
  if (!category) return undefined;
  return CATEGORY_FONT_RULES.find(([re]) => re.test(category))?.[1];
}

export const PERSON_REQUIREMENT =
  '【人物要求 - 必须执行】本页必须出现至少一位面部清晰可辨的真实消费者/模特与商品自然互动（单人或多人均可），共享一个共同互动与情绪结果；人物是本页核心，不得全部人物都是剪影/背影/远景弱化（可允许少量剪影或背影作为氛围辅助，但必须至少一位主人物清晰可辨）；不得生成无人物场景。';

export const REFERENCE_SCENE_RESTORATION =
  '【参考图场景还原（绝对硬约束 · 与参考图同源时启用）】\n' +
  '场景、空间纵深、光线方向与质感、取景机位和整体色调以参考图为准进行还原；只有商品外观按商品图保真规则处理，人物身份按人物规则处理。';

/** Positions that show people: the named ones, and scene or effect followed by a digit. */
export function isPersonPosition(key: string, named: readonly string[]): boolean {
  return named.includes(key) || /^(scene|effect)\d/.test(key);
}

const PEOPLE_WORDS = /人物|面部|人脸|模特|人影|不要人|无人物|不出现人|避开人|不画人|无人/;

/** "无完整人脸" (with or without parentheses) removed. */
export const withoutNoFace = (text: string) => text.replace(/[（(]?无完整人脸[）)]?/g, '').trim();

/** Avoid items of a person position: those that mention people are dropped. */
export const avoidWithoutPeople = (avoid: readonly string[]) => avoid.filter((a) => !PEOPLE_WORDS.test(a));

/**
 * The text strategy of a brief as the prompt carries it: quoted passages removed, runs of separators turned
 * into one full-width comma, trailing separators and a leading "标题使用" or "短标题" dropped.
 */
export function cleanTextStrategy(text: string): string {
  return text
    .replace(/「[^」]*」|『[^』]*』|“[^”]*”|‘[^’]*’|"[^"]*"|'[^']*'/g, '')
    .replace(/[，,、；;\s]+/g, '，')
    .replace(/^[，]+/, '')
    .replace(/^(标题使用|短标题)/, '')
    .replace(/^[，：:]+/, '')
    .replace(/[，：:]+$/, '')
    .trim();
}

/** 【语言】, 【语言排版要求】 and (unless left out) 【目标市场审美】 lines of an output language. */
export function languageLines(code: string, withMarket = true): string[] {
  const lines = [
    '【语言】' + (LANGUAGE_NAMES[code] ?? code),
    '【语言排版要求】' + (LANGUAGE_TYPOGRAPHY[code] ?? 'Standard typography for this language.'),
  ];
  if (withMarket) {
    lines.push(
      '【目标市场审美】' +
        (MARKET_AESTHETICS[code] ??
          '根据目标语言/国家地区的主流电商审美调整色彩、留白、信息密度和版式节奏，并避开明显文化禁忌。'),
    );
  }
  return lines;
}

/** The seven lines of a platform's visual grammar, with their generic texts. */
export function platformLines(platform: string): string[] {
  const p = PLATFORM_STYLES[platform];
  const r = p?.rules;
  return [
    '- 平台气质：' + (r?.tone || p?.mood || '通用电商'),
    '- 版式节奏：' + (r?.layout || '产品主体突出，信息层级清晰'),
    '- 色彩倾向：' + (r?.color || '依据商品与平台风格协调配色'),
    '- 文案语气：' + (r?.copy || p?.copy_style || '通用电商短文案'),
    '- 信息密度：' + (r?.density || '中等信息密度'),
    '- 可用元素：' + (r?.allowedElements || '卖点标签、信息卡片、轻量图标'),
    '- 禁止元素：' + (r?.forbiddenElements || '虚构价格、销量、认证、平台Logo、未确认承诺'),
  ];
}

export interface StyleDescription {
  scene: string;
  space: string;
  lighting: string;
  composition: string;
  color: string;
  emotion: string;
  photography: string;
  props: string;
  layoutMotifs: string;
  cinematicScenario: string;
  premiumCues: string;
  productIntegrationMethod: string;
  people: ReferencePerson[];
}

export const STYLE_DNA_LABELS: ReadonlyArray<readonly [keyof StyleDescription, string]> = [
  ['scene', '场景'],
  ['space', '空间'],
  ['lighting', '光线'],
  ['composition', '构图'],
  ['color', '色彩'],
  ['emotion', '情绪'],
  ['photography', '摄影风格'],
  ['props', '可复用道具/模特/材质元素'],
  ['layoutMotifs', '版式母题'],
  ['cinematicScenario', '沉浸式情景'],
  ['premiumCues', '高级感来源'],
  ['productIntegrationMethod', '商品融入方式'],
];

/** One person of a style description in a line: the named fields joined by blanks. */
export function personText(p: ReferencePerson, withAccessories = false): string {
  const fields = [
    p.gender,
    p.age,
    p.ethnicityOrRegion,
    p.faceImpression,
    p.hairstyle,
    p.bodyPosture,
    p.outfit,
    ...(withAccessories ? [p.accessories] : []),
    p.temperament || p.style,
    p.action,
    p.relationshipToProduct,
  ];
  return fields.filter((f) => typeof f === 'string' && f.trim()).join(' ');
}

/** The StyleDNA lines (label, full-width colon, value) and, with people, the "模特特征：" line. */
export function styleDnaLines(style: StyleDescription, withAccessories = false): string[] {
  const lines = STYLE_DNA_LABELS.map(([k, label]) => label + '：' + String(style[k] ?? ''));
  if (style.people.length > 0) {
    lines.push('模特特征：' + style.people.map((p) => personText(p, withAccessories)).join('、'));
  }
  return lines;
}

/** 【当前页面】 and 【页面目标】 of a position: its template's type (else its key), goal and prompt. */
export function pageTemplateSection(
  template: { type?: string; goal?: string; prompt?: string } | undefined,
  key: string,
): string {
  return (
    '\n【当前页面】' +
    (template?.type ?? key) +
    '\n【页面目标】' +
    (template?.goal ?? '') +
    '\n\n' +
    (template?.prompt ?? '')
  );
}

/** The 【字体方案】 lines of a font strategy's fonts (an unknown strategy reads 默认 and 专业). */
export function fontSchemeLines(fontStrategy: string): string[] {
  const font = FONT_STRATEGIES[fontStrategy];
  return [
    '【字体方案】',
    '- 标题字体：' + (font?.title ?? '默认'),
    '- 副标题字体：' + (font?.subtitle ?? '默认'),
    '- 正文字体：' + (font?.body ?? '默认'),
    '- 整体氛围：' + (font?.mood ?? '专业'),
  ];
}

/** 【最终图像生成要求】 of a set picture ("一张完整电商主图海报", "一张完整电商详情页图片"). */
export function finalRequirements(picture: string): string {
  return [
    '【最终图像生成要求】',
    `- 生成${picture}，不是文字方案或设计说明。`,
    '- 一切围绕【当前页面】与【页面目标】，只表达一个核心信息。',
    '- 可使用少量符合平台风格的标题或短标签；不得出现分析过程、提示词说明、编号列表或长段文案。',
    '- 新增文案全部使用输出语言；商品上已有的Logo、品牌、包装、标签、图案和规格文字保持原样不变；新增文字越少越好，宁少勿错。',
    '- 不得把本提示词的任何章节标题（当前页面 / 页面目标 / 产品信息 / 风格参考 / 字体方案 / 最终图像生成要求）画进图片。',
    '- 构图、光影、色彩、情绪和字体全部服务当前方向；遵守语言排版要求、目标市场审美和平台风格，保持商业摄影级画质。',
  ].join('\n');
}

/**
 * The style reference of a page's prompt in reference mode: the StyleDNA lines, the rule of an original
 * scene, and the person rule of the whole set (`setWord`: what the set is called).
 */
export function styleReferenceSection(
  style: StyleDescription,
  setWord: string,
  withAccessories = false,
): string {
  const lines = ['【风格参考（StyleDNA）】', ...styleDnaLines(style, withAccessories)];
  lines.push(
    '要求：只使用上述 StyleDNA 文本特征参与绘图，原创一个同等高级感的新场景；必须让当前商品通过穿戴、使用、体验、放置或展示等方式自然进入场景；不直接复刻参考图人物身份、具体服装、精确构图、参考品牌、参考文字或参考商品。',
  );
  if (style.people.length > 0) {
    lines.push(
      '【人物一致性要求 — 参考模式】',
      `- 依据上述人物的气质、性别、年龄段和风格创作一位新人物，并在本套${setWord}的所有页面使用同一人物。`,
      '- 服装颜色与风格保持一致；姿态、角度、活动、场景和具体表情可以变化。',
    );
  } else {
    lines.push('【人物使用要求】', '- 未从风格参考图识别到人物时，不要为了套图一致性强行添加人物。');
  }
  return lines.join('\n');
}

/** Facts of a list, joined for a prompt line. */
export const joinFacts = (list: readonly string[]) => list.filter(Boolean).join('；');

/** The first rows of a position's product information from its brief (product, category, goal, facts, view). */
function briefHeadRows(
  profile: { productName: string; category: string } | null | undefined,
  brief: {
    consumerIntent: string;
    productFactsToUse: string[];
    visualFocus: string;
    styleApplication: string;
    compositionSuggestion: string;
  },
  face: (text: string) => string,
): Array<[string, string]> {
  return [
    ['【产品名称】', profile?.productName ?? ''],
    ['【品类】', profile?.category ?? ''],
    ['【方向消费目标】', brief.consumerIntent],
    ['【本方向使用商品事实】', joinFacts(brief.productFactsToUse)],
    ['【视觉焦点】', face(brief.visualFocus)],
    ['【风格应用】', face(brief.styleApplication)],
    ['【构图建议】', face(brief.compositionSuggestion)],
  ];
}

/** Labelled rows with a value, one a line. */
const filledRows = (rows: ReadonlyArray<readonly [string, string]>) =>
  rows
    .filter(([, v]) => String(v ?? '').trim() !== '')
    .map(([l, v]) => l + v)
    .join('\n');

/** A profile field as prompt text: its specs one by one, a list joined, a text as it is. */
export function profileFieldText(profile: { specs: Spec[] }, field: string): string {
  if (field === 'specs') return profile.specs.map(specText).join('；');
  const v = (profile as unknown as Record<string, unknown>)[field];
  return Array.isArray(v) ? joinFacts(v as string[]) : String(v ?? '');
}

/**
 * The "【产品信息】" section of a position from its brief: the head rows, the page's own rows before and after
 * the text strategy, and the avoid list. On a person position the no-face marks and the avoid items about
 * people are dropped.
 */
export function briefProductInfo(
  profile: { productName: string; category: string } | null | undefined,
  brief: Parameters<typeof briefHeadRows>[1] & { textStrategy: string; avoid: readonly string[] },
  person: boolean,
  before: Array<[string, string]> = [],
  after: Array<[string, string]> = [],
): string {
  const face = (t: string) => (person ? withoutNoFace(t) : t);
  return filledRows([
    ...briefHeadRows(profile, brief, face),
    ...before,
    ['【文案策略】', cleanTextStrategy(brief.textStrategy)],
    ...after,
    ['【避免】', joinFacts(person ? avoidWithoutPeople(brief.avoid) : brief.avoid)],
  ]);
}

/** The "【产品信息】" section of a position from its profile fields: `valueOf` a field, else its profile text. */
export function profileProductInfo(
  profile: { specs: Spec[] },
  fields: readonly string[],
  valueOf: (field: string) => string | undefined,
): string {
  return fields
    .map(
      (field) => `【${FIELD_LABELS[field] ?? field}】${valueOf(field) ?? profileFieldText(profile, field)}`,
    )
    .join('\n');
}
