// The creative analysis of the main-image and poster page: its prompts, the reading of its answer into a
// product profile, a style description and one brief per position, and the editable texts of an analysis
// (the summary in the prompt box, the brief of one position) with their parsing back.
import { directionEntries, findStructuredJson, member, toList, toText } from '../sets/analysisJson';
import {
  BRIEF_HEAD_LINES,
  anyLabelOnly,
  answerTextOrNotice,
  briefBlocks,
  labelled,
  normalizeProfile,
  parseProfileSections,
  profileAndStyleOf,
  profileSections,
  splitList,
  styleOfAnswer,
  summaryWithBriefs,
  type SummaryAnalysis,
} from '../sets/analysisSummary';
import type { StyleDescription } from '../sets/promptBlocks';
import type { ReferencePerson } from '../sets/setLayoutPlan';
import { DIRECTION_TASKS } from './positionTexts';
import {
  BRIEF_TEXT_FIELDS,
  emptyBrief,
  type DirectionBrief,
  type MainPosterPreset,
  type ProductProfile,
  type SetPositionDef,
} from './positions';

export {
  ANALYSIS_USER_PREFIX,
  emptyStyle,
  normalizeProfile,
  stripStructuredJson,
  styleFromText,
} from '../sets/analysisSummary';

// Prompts.
const ANALYST = [
  '你是一名资深电商视觉策划与商品分析师。',
  '商品事实只能从商品图中识别：外观、材质、结构、颜色、Logo、细节、功能和卖点；风格/人物/场景参考图只用于提取场景、空间、光影、构图、色彩、版式和人物/道具关系，不得把参考图中的商品当作当前商品。',
  '无法从图片确认的内容写“无法从图片确认”，不要编造。',
  '只输出“【STRUCTURED_DATA】”后紧跟一个合法 JSON 对象，不要输出其它文字。JSON 含三部分：',
  '- product：productName, category, targetAudience, sellingPoints, materials, craftDetails, detailFeatures, designStyle, scenes, functions, specs, comparisonPoints, brandStory, packaging, afterSalePolicy, styleNote, colorScheme（共17个字段）；',
  '- styleDNA：scene, space, lighting, composition, color, emotion, photography, props, layoutMotifs, cinematicScenario, premiumCues, productIntegrationMethod, people（共13个字段；people 每人尽量给出 gender, age, ethnicityOrRegion, hairstyle, outfit, action）；',
  '- directions：必须覆盖全部方向 key，每个方向含 goal, consumerIntent, productFactsToUse, visualFocus, styleApplication, compositionSuggestion, lightingStrategy, colorStrategy, backgroundStrategy, layoutStrategy, textStrategy, productPreservation, productScale, categoryStrategy, marketingPsychology, avoid（共16个字段），任何字段不得为空。',
  'specs 为 {name, value, unit} 数组，覆盖物理尺寸、材质成分、颜色、工艺、核心性能和认证；禁止结构性数量：抽屉数/层板数/支撑腿数/门数/座位数/刀头数/档位数（例外：门数=冰箱SKU、座位数=汽车SKU时才输出）。',
  '所有画面必须明亮通透，禁止暗调、低照度或剪影效果。',
  'productFactsToUse 列出 3-8 条具体商品事实；textStrategy 每张图至少给出一个极简标题或一句核心文案，文案来自分析结果而不是方向名称。',
].join('\n');

const POSTER_SYSTEM_BLOCK = [
  '【通用海报模式 - 户外大画幅策略 - 最高优先级】',
  '每张海报只有一个商品主角、一个视觉动作或隐喻、一个核心利益点和一个远距离可读的标题；标题2-6个字。',
  'poster_params 只用1-3个已确认事实，以大数字表达。',
  '不得编造印刷 DPI、CMYK、物理尺寸或字体文件。',
].join('\n');

export function analysisSystemPrompt(preset: MainPosterPreset): string {
  return preset.id === 'control' ? ANALYST + '\n\n' + POSTER_SYSTEM_BLOCK : ANALYST;
}

const POSTER_USER_BLOCK = [
  '【通用海报户外大画幅传播规则 - 高优先级】',
  '三秒识别：每张海报远距离扫视三秒内能读懂商品、主标题和一个核心信息。',
  '统一视觉系统：整组海报共享高对比的主色、光源方向、字体气质和视觉世界观。',
  '标题：每个方向给出一个2-6字的主标题，最多一行副标题。',
  '例外：poster_specs 只用1-3个已确认参数做大数字；poster_promo 只使用用户已提供的活动信息。',
].join('\n');

const SHOP_DIVISION = [
  '【电商主图八方向分工 - 高优先级】',
  'hero_scene 完整商品与完整海报版式；selling_detail 最强视觉记忆点；use_case 典型使用氛围；brand_kv 一个加工工艺细节；comparison 一种材料或原料；function 一个功能发生瞬间；combo 套装/配件/包装关系；hot_ctr 一个抓眼点击理由。',
  '严禁串味：工艺图不讲材料，材料图不讲工艺，功能图不做氛围大片，组合图不复制完整海报站位，爆款图不编造价格销量，氛围图不讲功能流程。',
].join('\n');

const POSTER_DIVISION = [
  '【通用海报独立表现规则 - 高优先级】',
  '每张海报独立成立、互不重复：品牌KV、卖点隐喻、场景满意瞬间、材质感官、参数大事实、活动主题、社媒审美和创意记忆点各自承担唯一任务。',
].join('\n');

export function buildAnalysisPrompt(
  productCount: number,
  styleCount: number,
  promptText: string,
  preset: MainPosterPreset,
  styleMode: 'reference' | 'reuse',
): string {
  const lines = [
    '图片数组协议：模型不会自动理解图片业务功能，必须严格按以下顺序解释输入图片。',
    '图片顺序：1-' + productCount + '=商品图，只识别当前商品真实外观/材质/结构/功能/卖点。',
  ];
  if (styleCount > 0) {
    lines.push(
      `${productCount + 1}-${productCount + styleCount}=风格/人物/场景图，只提取场景、空间、光影、构图、色彩、版式、人物与道具关系，不识别为当前商品。`,
      '风格图模式：' +
        (styleMode === 'reuse'
          ? '复用——风格图会直接进入绘图，请提取可复用的人物、空间、道具和光影元素，并指出照搬参考商品、品牌、文字的风险。'
          : '参考——绘图只使用提取出的 StyleDNA 文本，只提取抽象视觉语言，不提取人物身份、服装、精确构图、商品、品牌、Logo或文字。'),
    );
  } else {
    lines.push('无风格/人物/场景图。');
  }
  lines.push('当前生成方向版本：' + preset.label + '。');
  if (preset.id === 'control') lines.push(POSTER_USER_BLOCK);
  lines.push('方向 key 必须全覆盖：' + preset.positions.map((p) => p.key).join(','));
  lines.push('短版方向定义：' + preset.positions.map((p) => `${p.key}(${p.analysisKey})`).join('，') + '。');
  lines.push(
    '视觉系统要求：先建立一套统一视觉系统（主辅色、光源方向、场景世界观、字体气质、商品占比范围、文案密度），再为每个方向分配一个不可替代的任务；相邻方向不得重复同一完整商品站位、机位、人物动作、场景或卖点。',
  );
  lines.push(preset.id === 'control' ? POSTER_DIVISION : SHOP_DIVISION);
  lines.push('方向级目标边界：');
  for (const p of preset.positions) lines.push(`${p.key}(${p.analysisKey})：${DIRECTION_TASKS[p.key] ?? ''}`);
  lines.push('每个方向的 brief 只写本方向使用的商品事实、视觉焦点、风格应用和避让项，不写其它方向的内容。');
  const supplement = promptText.trim();
  if (supplement && !promptText.includes('【方向消费信息】')) lines.push('补充：' + supplement.slice(0, 250));
  return lines.join('\n');
}

// Reading the answer.
export const normalizeStyle = (raw: unknown): StyleDescription | null =>
  styleOfAnswer(raw, (people) =>
    Array.isArray(people)
      ? people.filter((x) => x && typeof x === 'object').map((x) => x as ReferencePerson)
      : [],
  );

export function normalizeBrief(raw: Record<string, unknown>, fallbackGoal: string): DirectionBrief {
  const b = emptyBrief(toText(member(raw, 'goal')) || fallbackGoal);
  for (const f of BRIEF_TEXT_FIELDS) b[f] = toText(member(raw, f));
  b.productFactsToUse = toList(member(raw, 'productFactsToUse'));
  b.avoid = toList(member(raw, 'avoid'));
  return b;
}

export interface StructuredAnalysis {
  product: ProductProfile;
  styleDNA: StyleDescription | null;
  directions: Record<string, DirectionBrief> | null;
}

/** The structured analysis of an answer, or null when no JSON is found. */
export function parseStructuredAnalysis(
  text: string,
  positions: readonly SetPositionDef[],
): StructuredAnalysis | null {
  try {
    const keys = positions.flatMap((p) => [p.key, p.analysisKey]);
    const found = findStructuredJson(text, { keys });
    if (!found) return null;
    const { product, styleDNA } = profileAndStyleOf(found, normalizeStyle);
    const entries = directionEntries(found.directions, positions);
    let directions: Record<string, DirectionBrief> | null = null;
    if (found.directions !== undefined) {
      directions = {};
      for (const p of positions) {
        const e = entries.get(p.key);
        if (e) directions[p.key] = normalizeBrief(e, p.analysisKey);
      }
    }
    return { product, styleDNA, directions };
  } catch (e) {
    console.debug('[main-poster] structured analysis parse failed', text.length, e);
    return null;
  }
}

/** The prompt-box text of an answer without a product profile. */
export function fallbackAnalysisText(text: string): string {
  const found = findStructuredJson(text, { keys: [] });
  if (found) {
    const p = normalizeProfile(found.product && typeof found.product === 'object' ? found.product : found);
    const parts: string[] = [];
    if (p.productName) parts.push('产品名称：' + p.productName);
    if (p.category) parts.push('品类：' + p.category);
    if (p.sellingPoints.length)
      parts.push('核心卖点：\n' + p.sellingPoints.map((s, i) => `${i + 1}. ${s}`).join('\n'));
    if (parts.length) return parts.join('\n\n');
  }
  return answerTextOrNotice(text);
}

// The editable summary.
const BRIEF_LINES: ReadonlyArray<readonly [string, (b: DirectionBrief) => string]> = [
  ...BRIEF_HEAD_LINES,
  ['灯光策略', (b) => b.lightingStrategy],
  ['色彩策略', (b) => b.colorStrategy],
  ['背景策略', (b) => b.backgroundStrategy],
  ['版式策略', (b) => b.layoutStrategy],
  ['文案策略', (b) => b.textStrategy],
  ['商品保真', (b) => b.productPreservation],
  ['商品占比', (b) => b.productScale],
  ['品类策略', (b) => b.categoryStrategy],
  ['营销心理', (b) => b.marketingPsychology],
  ['避免', (b) => b.avoid.join('；')],
];

export function renderDirectionBrief(brief: DirectionBrief): string {
  return BRIEF_LINES.map(([label, get]) => `${label}：${get(brief)}`).join('\n');
}

/** The brief field behind each label of the editable brief. */
export const BRIEF_FIELD_OF: Readonly<Record<string, keyof DirectionBrief>> = {
  视觉焦点: 'visualFocus',
  风格应用: 'styleApplication',
  构图建议: 'compositionSuggestion',
  灯光策略: 'lightingStrategy',
  色彩策略: 'colorStrategy',
  背景策略: 'backgroundStrategy',
  版式策略: 'layoutStrategy',
  文案策略: 'textStrategy',
  商品保真: 'productPreservation',
  商品占比: 'productScale',
  品类策略: 'categoryStrategy',
  营销心理: 'marketingPsychology',
};

/** The brief of the fifteen-line text over the current brief. */
export function parseDirectionBrief(text: string, current: DirectionBrief): DirectionBrief {
  const b: DirectionBrief = { ...current };
  b.consumerIntent = labelled(text, '消费目标') || current.consumerIntent;
  for (const [label, field] of Object.entries(BRIEF_FIELD_OF))
    (b as unknown as Record<string, unknown>)[field] = labelled(text, label) ?? '';
  b.productFactsToUse = splitList(labelled(text, '使用商品事实'));
  b.avoid = splitList(labelled(text, '避免'));
  return b;
}

/** Whether a field value of a brief is only a label and a colon. */
export const hasLabelOnlyField = (brief: DirectionBrief): boolean =>
  anyLabelOnly([...BRIEF_TEXT_FIELDS.map((f) => brief[f]), ...brief.productFactsToUse, ...brief.avoid]);

export function renderAnalysisSummary(
  profile: ProductProfile,
  style: StyleDescription | null,
  briefs: Record<string, DirectionBrief> | null,
  positions: readonly SetPositionDef[],
): string {
  return summaryWithBriefs(
    profileSections(profile, style, false),
    briefs,
    positions,
    '【方向消费信息】',
    renderDirectionBrief,
  );
}

export type ParsedSummary = SummaryAnalysis<DirectionBrief>;

/** The summary text parsed back over the current analysis; null for texts that are not a summary. */
export function parseAnalysisSummary(
  text: string,
  current: ParsedSummary,
  positions: readonly SetPositionDef[],
): ParsedSummary | null {
  if (!text.includes('【方向消费信息】') && !text.includes('【商品基础信息】')) return null;
  const { profile, style, basic } = parseProfileSections(text, current, '【方向消费信息】');

  const briefs: Record<string, DirectionBrief> = { ...current.briefs };
  const blocks = briefBlocks(text, '【方向消费信息】', positions, 'later-direction');
  for (const { direction: p, block } of blocks)
    briefs[p.key] = parseDirectionBrief(block, briefs[p.key] ?? emptyBrief(p.analysisKey));
  const foundBlock = blocks.length > 0;
  if (!foundBlock && basic === undefined) return null;
  return { profile, style, briefs };
}
