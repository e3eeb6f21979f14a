// Answers of the set pages' creative analysis: by default one JSON object that covers every position key
// named on the prompt's "方向 key 必须全覆盖：" line, and damaged forms of such an answer as language
// models produce them (cut in the middle of a string, a trailing comma, each direction wrapped in its own
// braces, directions as an array keyed by `direction_id`, a code fence).

export const COVERAGE_LINE = '方向 key 必须全覆盖：';
/** The detail sets write the line without blanks. */
const COVERAGE_LINES = [COVERAGE_LINE, '方向key必须全覆盖：'];

/** The super detail page's analysis prompt ends with this line. */
export const SUPER_PROMPT_END = '请输出 STRUCTURED_DATA JSON。';

/** The position keys of the coverage line of a prompt ([] when it has none). */
export function coverageKeys(prompt) {
  const text = String(prompt ?? '');
  const found = COVERAGE_LINES.map((l) => [l, text.indexOf(l)]).find(([, at]) => at >= 0);
  if (!found) return [];
  const line = text.slice(found[1] + found[0].length).split('\n')[0];
  return line
    .split(/[,，]/)
    .map((k) => k.trim())
    .filter(Boolean);
}

export function sampleProduct() {
  return {
    productName: '保温杯',
    category: '水杯',
    targetAudience: '上班族',
    sellingPoints: ['长效保温', '轻量杯身'],
    materials: ['316不锈钢'],
    craftDetails: ['激光刻字'],
    detailFeatures: ['防漏杯盖'],
    designStyle: '简约',
    scenes: ['办公室', '户外'],
    functions: ['保温12小时'],
    specs: [{ name: '容量', value: '500', unit: 'ml' }],
    comparisonPoints: ['更轻'],
    brandStory: '',
    packaging: '礼盒',
    afterSalePolicy: '',
    styleNote: '',
    colorScheme: '白色',
  };
}

export function sampleBrief(key) {
  return {
    goal: key,
    consumerIntent: `${key} 的消费目标`,
    productFactsToUse: ['长效保温', '316不锈钢'],
    visualFocus: `${key} 视觉焦点`,
    styleApplication: '干净明亮',
    compositionSuggestion: '居中构图',
    lightingStrategy: '柔光',
    colorStrategy: '白蓝',
    backgroundStrategy: '纯色',
    layoutStrategy: '上标题下商品',
    textStrategy: '短标题「一杯暖一天」',
    productPreservation: '严格保持',
    productScale: '70%',
    categoryStrategy: '水杯',
    marketingPsychology: '安心',
    avoid: ['不要杂乱背景'],
  };
}

export function sampleStyle() {
  return {
    scene: '办公桌',
    space: '明亮空间',
    lighting: '自然光',
    composition: '居中',
    color: '白',
    emotion: '安心',
    photography: '商业摄影',
    props: '笔记本',
    layoutMotifs: '留白',
    cinematicScenario: '',
    premiumCues: '',
    productIntegrationMethod: '放置',
    people: [],
  };
}

/** The full answer for these keys. */
export function analysisAnswer(keys) {
  const directions = Object.fromEntries(keys.map((k) => [k, sampleBrief(k)]));
  return (
    '【STRUCTURED_DATA】\n' +
    JSON.stringify({ product: sampleProduct(), styleDNA: sampleStyle(), directions }, null, 1)
  );
}

/** Damaged forms of the answer for these keys (analysis keys given where a form uses them). */
export function damagedAnswers(keys, analysisKeys = keys) {
  const full = JSON.stringify({
    product: sampleProduct(),
    styleDNA: sampleStyle(),
    directions: Object.fromEntries(keys.map((k) => [k, sampleBrief(k)])),
  });
  const cutAt = full.indexOf('长效保温', full.indexOf('"directions"')) + 2;
  const wrapped =
    '{"product":' +
    JSON.stringify(sampleProduct()) +
    ',"directions":{' +
    keys.map((k) => `{"${k}":${JSON.stringify(sampleBrief(k))}}`).join(',') +
    '}}';
  return {
    cutMidString: '【STRUCTURED_DATA】' + full.slice(0, cutAt),
    trailingComma: '【STRUCTURED_DATA】' + full.slice(0, -2) + ',}}',
    wrappedDirections: '【STRUCTURED_DATA】\n' + wrapped,
    directionIdArray:
      '【STRUCTURED_DATA】' +
      JSON.stringify({
        product: sampleProduct(),
        directions: analysisKeys.map((k) => ({ direction_id: k, ...sampleBrief(k) })),
      }),
    fenced: '```json\n' + full + '\n```',
  };
}

/** A detail-set brief (the eight fields of the inspiration page). */
export function detailBrief(key) {
  return {
    goal: key,
    consumerIntent: `${key} 的消费目标`,
    productFactsToUse: ['长效保温', '316不锈钢'],
    visualFocus: `${key} 视觉焦点`,
    styleApplication: '干净明亮',
    compositionSuggestion: '居中构图',
    textStrategy: '短标题「一杯暖一天」',
    avoid: ['不要杂乱背景'],
  };
}

/**
 * Answers of the inspiration analysis for the twenty direction keys: whole, cut inside the ninth direction,
 * the directions as the whole top-level object, directions whose fields are all empty, prose before the
 * marker, and a dangling comma before a closing brace.
 */
export function inspirationAnswers(keys) {
  const directions = Object.fromEntries(keys.map((k) => [k, detailBrief(k)]));
  const body = { product: sampleProduct(), styleDNA: sampleStyle(), directions };
  const full = JSON.stringify(body);
  const ninth = full.indexOf(`"${keys[8]}":`);
  const cutAt = full.indexOf('316', ninth);
  const empty = Object.fromEntries(
    keys.map((k) => [
      k,
      {
        goal: '',
        consumerIntent: '',
        productFactsToUse: [],
        visualFocus: '',
        styleApplication: '',
        compositionSuggestion: '',
        textStrategy: '',
        avoid: [],
      },
    ]),
  );
  return {
    whole: '【STRUCTURED_DATA】\n' + JSON.stringify(body, null, 1),
    cutNinth: '【STRUCTURED_DATA】\n' + full.slice(0, cutAt),
    topLevel: '【STRUCTURED_DATA】' + JSON.stringify(directions),
    emptyDirections: '【STRUCTURED_DATA】' + JSON.stringify({ product: sampleProduct(), directions: empty }),
    proseBeforeMarker: '好的，以下是20方向详情页分析。\n\n【STRUCTURED_DATA】\n' + full,
    danglingComma: '【STRUCTURED_DATA】' + full.slice(0, -2) + ',},}',
  };
}

/** The super detail page's answer for these keys: product facts, brand DNA, a brief per key, suggestions. */
export function superAnalysisAnswer(keys) {
  const directions = Object.fromEntries(keys.map((k) => [k, sampleBrief(k)]));
  const brandDNA = {
    lighting: '高级柔光',
    color: '白蓝',
    typography: '细黑体',
    composition: '居中',
    premiumCues: '留白',
    layoutMotifs: '上标题下商品',
    emotion: '安心',
    avoid: ['暗调'],
  };
  const selectedParams = { productType: '通用', audience: '白领上班族', style: 'Apple极简风', lens: '微距' };
  return (
    '这是分析说明。\n【STRUCTURED_DATA】\n' +
    JSON.stringify({ product: sampleProduct(), brandDNA, directions, selectedParams }, null, 1)
  );
}
