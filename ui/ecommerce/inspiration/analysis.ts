// The inspiration analysis of a twenty-direction detail set: its prompts, the reading of its answer into a
// product profile, a style description and one brief per direction (with the salvage of a cut answer and
// answers whose top level is the directions themselves), and the editable texts of an analysis (the
// summary in the prompt box, the brief of one direction) with their parsing back.
import { scanBalancedObject } from '@kit/json';
import {
  directionEntries,
  findStructuredJson,
  markerEnd,
  member,
  toList,
  toText,
} from '../sets/analysisJson';
import type { DetailStructureItem, DetailStructurePreset } from '../sets/detailStructurePresets';
import {
  BRIEF_HEAD_LINES,
  anyLabelOnly,
  answerTextOrNotice,
  briefBlocks,
  emptyBriefBase,
  emptyProfile,
  labelled,
  parseProfileSections,
  profileAndStyleOf,
  profileSections,
  splitList,
  countFilledFields,
  styleOfAnswer,
  summaryWithBriefs,
  type BriefBase,
  type ProductProfile,
  type SummaryAnalysis,
} from '../sets/analysisSummary';
import type { StyleDescription } from '../sets/promptBlocks';
import type { ReferencePerson } from '../sets/setLayoutPlan';
import { directionDefinition } from './directionRules';

export {
  ANALYSIS_USER_PREFIX,
  emptyProfile,
  emptyStyle,
  normalizeProfile,
  stripStructuredJson,
  styleFromText,
  type ProductProfile,
} from '../sets/analysisSummary';

// Records.
/** A direction's brief: the fields every page's brief has. */
export type DirectionBrief = BriefBase;

const BRIEF_TEXT_FIELDS = [
  'consumerIntent',
  'visualFocus',
  'styleApplication',
  'compositionSuggestion',
  'textStrategy',
] as const;

export const emptyBrief: (goal?: string) => DirectionBrief = emptyBriefBase;

/** Filled fields of a brief (goal left out: it defaults to the analysis key). */
export const filledFieldCount = (brief: DirectionBrief | undefined): number =>
  countFilledFields(brief, BRIEF_TEXT_FIELDS);

/** Whether a brief has any content besides its goal. */
export const briefHasContent = (b: DirectionBrief | undefined) => filledFieldCount(b) > 0;

/** Whether a field value of a brief is only a label and a colon. */
export const hasLabelOnlyField = (brief: DirectionBrief): boolean =>
  anyLabelOnly([...BRIEF_TEXT_FIELDS.map((f) => brief[f]), ...brief.productFactsToUse, ...brief.avoid]);

// Prompts.
export const ANALYSIS_SYSTEM_PROMPT = [
  '你是一名资深电商详情页视觉策划与商品分析师。',
  '商品事实只能从商品图中识别：外观、材质、结构、颜色、Logo、细节、功能和卖点；风格图只用于提取场景、光影、构图、色彩、人物/道具关系和摄影语言，不得把风格图中的商品当作当前商品。',
  '无法从图片确认的内容写“无法从图片确认”，不要编造。',
  '只输出“【STRUCTURED_DATA】”后紧跟一个合法 JSON 对象，不要输出其它文字。JSON 含三部分：',
  '- product：productName, category, targetAudience, sellingPoints, materials, craftDetails, detailFeatures, designStyle, scenes, functions, specs, comparisonPoints, brandStory, packaging, afterSalePolicy, styleNote, colorScheme（共17个字段）；',
  '- styleDNA：scene, space, lighting, composition, color, emotion, photography, props, layoutMotifs, cinematicScenario, premiumCues, productIntegrationMethod, people；people 为数组，每人一个对象，含 gender, age, ethnicityOrRegion, faceImpression, hairstyle, bodyPosture, outfit, temperament, accessories, action, relationshipToProduct；',
  '- directions：必须覆盖全部方向 key，每个方向含 goal, consumerIntent, productFactsToUse, visualFocus, styleApplication, compositionSuggestion, textStrategy, avoid（共8个字段）。',
  '先在心中规划“20页套图蓝图”：每页只负责一个消费者问题、一个主信息、一个商品展示层级和一个画面角色；任意两页不得重复场景、完整商品站位、机位、人物动作、卖点、标题或版式。',
  '画面角色固定分工：hero 品牌锚点；overview 价值地图；scene1-4 四个不同人群、空间或环境；core/effect1/effect2/value/compare 五个不同的单一价值或证明；design/material_craft/deconstruct/detail 四种证据；trust/params/instructions/package/after_sale 五个信息页。',
  '经典版 effect1/effect2 是普通买家实拍照片，最多一个业余随手说明文字；其它每个方向的 textStrategy 至少给出一个3-6字标题或一句核心文案，不得为空。',
  'productFactsToUse：场景页、卖点页、体验页1-3条事实；设计、材质、细节、对比页2-4条事实。',
  'specs 为 {name, value, unit} 数组，覆盖物理尺寸、材质成分、颜色、工艺、核心性能和认证；禁止结构性数量：抽屉数/层板数/支撑腿数/门数/座位数/刀头数/档位数（例外：门数=冰箱SKU、座位数=汽车SKU时才输出）。',
  '所有画面必须明亮通透，禁止暗调、低照度或剪影效果。',
  '输出必须能直接被绘图模型 gpt-image-2 或 nano-banana-2 使用。',
].join('\n');

const DIVISION = [
  '【20页套图分工 — 高优先级】',
  '认知层：hero 品牌第一眼；overview 3-5个卖点的价值地图；core 一个最强购买理由。',
  '场景层：scene1 主生活方式；scene2 第二人群；scene3 高端空间陈列；scene4 扩展环境；四个场景在人群、空间、使用阶段、机位或动作中至少两项不同。',
  '证明层：design 外观；material_craft 材质工艺；deconstruct 材料；detail 细节；value 价值感；compare 抽象对比；effect1/effect2 使用体验。',
  '说明层：trust 信任背书；params 参数；instructions 使用步骤；package 包装清单；after_sale 售后。',
  '商品展示层级：hero、场景页和 core 可以展示完整商品；材质、步骤、参数、包装和售后页不得复用 hero 的完整构图。',
  '每个方向的 avoid 至少写出一个不复用的相邻主题。',
].join('\n');

export function buildAnalysisPrompt(
  productCount: number,
  styleCount: number,
  promptText: string,
  preset: DetailStructurePreset,
): string {
  const lines: string[] = [];
  const supplement = String(promptText ?? '')
    .slice(0, 250)
    .trim();
  if (supplement && !supplement.includes('【20方向消费信息】')) {
    lines.push(
      '【用户补充事实 — 最高优先级】',
      '用户输入内容：' + supplement,
      '用户输入中的名称、品类、用途、材质、场景和约束优先于图片的视觉猜测，用于 product.productName 和 product.category。',
      '',
    );
  }
  lines.push('图片顺序：1-' + productCount + '=商品图，只识别当前商品真实外观/材质/结构/功能/卖点。');
  lines.push(
    styleCount > 0
      ? `${productCount + 1}-${productCount + styleCount}=风格图，只提取场景、光影、构图、色彩、人物/道具关系和摄影语言，不识别为当前商品。`
      : '无风格参考图。',
  );
  lines.push('当前详情页结构版本：' + preset.label + '。');
  lines.push('方向key必须全覆盖：' + preset.items.map((i) => i.key).join(','));
  lines.push('短版方向定义：' + preset.items.map((i) => `${i.key}(${i.analysisKey})`).join('，') + '。');
  lines.push(DIVISION);
  lines.push('方向级目标边界：');
  for (const i of preset.items)
    lines.push(`${i.key}(${i.analysisKey})：${directionDefinition(i, preset.id)}`);
  lines.push('每个方向的 brief 只写本方向使用的商品事实、视觉焦点、风格应用和避让项，不写其它方向的内容。');
  return lines.join('\n');
}

// Reading the answer.
/** A style description; a `people` member that is one object is a list of one. */
export const normalizeStyle = (raw: unknown): StyleDescription | null =>
  styleOfAnswer(raw, (people) => {
    const list = Array.isArray(people) ? people : people && typeof people === 'object' ? [people] : [];
    return list.filter((x) => x && typeof x === 'object' && !Array.isArray(x)) as ReferencePerson[];
  });

/** A brief, accepting `facts`, `focus` and `transfer` for the fields they stand for. */
export function normalizeBrief(raw: Record<string, unknown>, fallbackGoal: string): DirectionBrief {
  const facts = member(raw, 'facts');
  const consumerIntent = toText(member(raw, 'consumerIntent')) || toText(facts);
  const listed = toList(member(raw, 'productFactsToUse'));
  return {
    goal: toText(member(raw, 'goal')) || fallbackGoal,
    consumerIntent,
    productFactsToUse: listed.length ? listed : toList(facts),
    visualFocus: toText(member(raw, 'visualFocus')) || toText(member(raw, 'focus')) || consumerIntent,
    styleApplication: toText(member(raw, 'styleApplication')) || toText(member(raw, 'transfer')),
    compositionSuggestion: toText(member(raw, 'compositionSuggestion')),
    textStrategy: toText(member(raw, 'textStrategy')),
    avoid: toList(member(raw, 'avoid')),
  };
}

export interface StructuredAnalysis {
  product: ProductProfile;
  styleDNA: StyleDescription | null;
  directions: Record<string, DirectionBrief> | null;
  /** Set for a salvaged (cut) answer: the direction keys it does not hold. */
  missing?: string[];
  incomplete?: boolean;
}

const parseObject = (text: string): Record<string, unknown> | null => {
  try {
    const v: unknown = JSON.parse(text);
    return v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
  } catch {
    return null;
  }
};

/** The item key that a key of the answer names (item key or analysis key). */
const itemKeyOf = (items: readonly DetailStructureItem[], key: string) =>
  items.find((i) => i.key === key || i.analysisKey === key)?.key;

/**
 * The briefs of a cut answer, read member by member after the first "directions" member: a quoted key, a
 * colon and a balanced object, each parsed on its own (unparseable ones skipped), up to the first member
 * that is not whole.
 */
function salvageDirections(
  text: string,
  items: readonly DetailStructureItem[],
): Record<string, DirectionBrief> | null {
  const from = Math.max(0, markerEnd(text));
  const at = text.indexOf('"directions"', from);
  if (at < 0) return null;
  let i = text.indexOf('{', at + '"directions"'.length);
  if (i < 0 || !/^\s*:\s*$/.test(text.slice(at + '"directions"'.length, i))) return null;
  i++;
  const briefs: Record<string, DirectionBrief> = {};
  for (;;) {
    const key = /^\s*,?\s*"((?:[^"\\]|\\.)*)"\s*:\s*/.exec(text.slice(i));
    if (!key) break;
    const start = i + key[0].length;
    if (text[start] !== '{') break;
    const end = scanBalancedObject(text, start);
    if (end < 0) break;
    const obj = parseObject(text.slice(start, end + 1));
    const itemKey = itemKeyOf(items, key[1]);
    if (obj && itemKey) {
      const analysisKey = items.find((x) => x.key === itemKey)!.analysisKey;
      briefs[itemKey] = normalizeBrief(obj, analysisKey);
    }
    i = end + 1;
  }
  return Object.keys(briefs).length > 0 ? briefs : null;
}

function briefsOf(raw: unknown, items: readonly DetailStructureItem[]): Record<string, DirectionBrief> {
  const entries = directionEntries(raw, items);
  const out: Record<string, DirectionBrief> = {};
  for (const i of items) {
    const e = entries.get(i.key);
    if (e) out[i.key] = normalizeBrief(e, i.analysisKey);
  }
  return out;
}

/**
 * The structured analysis of an answer, or null. A cut answer (no whole object after the marker) is
 * salvaged direction by direction before any repair, so that the truncation is reported instead of being
 * closed over by the tolerant extraction.
 */
export function parseStructuredAnalysis(
  text: string,
  items: readonly DetailStructureItem[],
): StructuredAnalysis | null {
  try {
    const keys = items.flatMap((i) => [i.key, i.analysisKey]);
    const salvage = (): StructuredAnalysis | null => {
      const briefs = salvageDirections(text, items);
      if (!briefs) return null;
      return {
        product: emptyProfile(),
        styleDNA: null,
        directions: briefs,
        missing: items.map((i) => i.key).filter((k) => !briefs[k]),
        incomplete: true,
      };
    };
    const after = markerEnd(text);
    if (after >= 0) {
      const brace = text.indexOf('{', after);
      const whole = brace >= 0 && scanBalancedObject(text, brace) >= 0;
      if (!whole) {
        const salvaged = salvage();
        if (salvaged) return salvaged;
      }
    }
    const found = findStructuredJson(text, { keys, wholeSpanFirst: true, skipRepair: true });
    if (!found) return salvage();
    const top = Object.keys(found);
    if (found.directions === undefined && top.length > 0 && top.every((k) => keys.includes(k))) {
      return { product: emptyProfile(), styleDNA: null, directions: briefsOf(found, items) };
    }
    const { product, styleDNA } = profileAndStyleOf(found, normalizeStyle);
    const directions = found.directions === undefined ? null : briefsOf(found.directions, items);
    return { product, styleDNA, directions };
  } catch (e) {
    console.debug('[inspiration] structured analysis parse failed', text.length, e);
    return null;
  }
}

/** The prompt-box text of an answer without a product profile. */
export function fallbackAnalysisText(text: string): string {
  return answerTextOrNotice(text);
}

// The editable summary and brief.
const BRIEF_LINES: ReadonlyArray<readonly [string, (b: DirectionBrief) => string]> = [
  ...BRIEF_HEAD_LINES,
  ['文案策略', (b) => b.textStrategy],
  ['避免', (b) => b.avoid.join('；')],
];

export function renderDirectionBrief(brief: DirectionBrief): string {
  return BRIEF_LINES.map(([label, get]) => `${label}：${get(brief)}`).join('\n');
}

/** The brief of the seven-line text over the current one: a missing or empty line keeps its field. */
export function parseDirectionBrief(text: string, current: DirectionBrief): DirectionBrief {
  const get = (label: string) => {
    const v = labelled(text, label);
    return v ? v : undefined;
  };
  const facts = get('使用商品事实');
  const avoid = get('避免');
  return {
    ...current,
    consumerIntent: get('消费目标') ?? current.consumerIntent,
    productFactsToUse: facts !== undefined ? splitList(facts) : current.productFactsToUse,
    visualFocus: get('视觉焦点') ?? current.visualFocus,
    styleApplication: get('风格应用') ?? current.styleApplication,
    compositionSuggestion: get('构图建议') ?? current.compositionSuggestion,
    textStrategy: get('文案策略') ?? current.textStrategy,
    avoid: avoid !== undefined ? splitList(avoid) : current.avoid,
  };
}

export const BRIEFS_TITLE = '【20方向消费信息】';

export function renderAnalysisSummary(
  profile: ProductProfile,
  style: StyleDescription | null,
  briefs: Record<string, DirectionBrief> | null,
  items: readonly DetailStructureItem[],
): string {
  return summaryWithBriefs(
    profileSections(profile, style, true),
    briefs,
    items,
    BRIEFS_TITLE,
    renderDirectionBrief,
  );
}

export type ParsedSummary = SummaryAnalysis<DirectionBrief>;

/** The summary text parsed back over the current analysis; null for texts that are not a summary. */
export function parseAnalysisSummary(
  text: string,
  current: ParsedSummary,
  items: readonly DetailStructureItem[],
): ParsedSummary | null {
  if (!text.includes(BRIEFS_TITLE) && !text.includes('【商品基础信息】')) return null;
  const { profile, style } = parseProfileSections(text, current, BRIEFS_TITLE);

  const briefs: Record<string, DirectionBrief> = { ...current.briefs };
  for (const { direction: i, block } of briefBlocks(text, BRIEFS_TITLE, items, 'any-direction'))
    briefs[i.key] = parseDirectionBrief(block, briefs[i.key] ?? emptyBrief(i.analysisKey));
  return { profile, style, briefs };
}

/** The warning of a salvaged answer. */
export function truncationWarning(
  briefs: Record<string, DirectionBrief>,
  missing: readonly string[],
): string {
  const n = Object.values(briefs).filter((b) => b.goal).length;
  return (
    '分析被截断：已生成 ' +
    n +
    '/20 方向' +
    (missing.length > 0 ? '（缺失 ' + missing.length + ' 个）' : '') +
    '。建议切换非 MiniMax-M3 模型或简化提示词后重试。'
  );
}
