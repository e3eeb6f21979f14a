// The drawing prompt of one position of the main-image and poster set: labelled sections in a fixed order
// (style-image roles, the cast or model identity, the outdoor rules of the poster mode, the creative
// controls, the physical scale, the position's template, its product information, language, market,
// platform, typography, the StyleDNA and the final requirements).
import {
  PERSON_REQUIREMENT,
  REFERENCE_SCENE_RESTORATION,
  briefProductInfo,
  finalRequirements,
  fontSchemeLines,
  pageTemplateSection,
  styleReferenceSection,
  isPersonPosition,
  joinFacts,
  languageLines,
  platformLines,
  profileProductInfo,
  type StyleDescription,
} from '../sets/promptBlocks';
import { peopleBlock, type CastPlan, type ModelDna } from '../sets/setLayoutPlan';
import { BRIEF_FIELD_OF } from './analysis';
import { MAIN_IMAGE_TEMPLATES } from './positionTexts';
import {
  CREATIVE_CONTROL_FIELDS,
  DIRECTION_FIELDS,
  PERSON_POSITIONS,
  SCENE_INDEX,
  buildScaleControlPromptFragment,
  creativeFragment,
  resolveScaleRefs,
  type CreativeControls,
  type DirectionBrief,
  type MainPosterPreset,
  type ProductProfile,
} from './positions';

export const isMainPosterPersonPosition = (key: string) => isPersonPosition(key, PERSON_POSITIONS);

export interface PositionPromptInput {
  productInfo: string;
  styleDNA?: StyleDescription | null;
  positionKey: string;
  fontStrategy: string;
  outputLanguage: string;
  platform: string;
  profile?: ProductProfile | null;
  briefs?: Record<string, DirectionBrief> | null;
  productImageCount: number;
  styleImageCount: number;
  preset: MainPosterPreset;
  styleMode: 'reference' | 'reuse';
  reusedStyleImageCount: number;
  controls: CreativeControls;
  category?: string;
  modelDna?: ModelDna | null;
  cast?: CastPlan | null;
}

/** The "【产品信息】" section of a position: its brief, else its profile facts, else the page's text. */
export function positionProductInfo(input: PositionPromptInput): string {
  const { positionKey: key, profile, briefs } = input;
  const brief = briefs?.[key];
  if (brief) {
    const rows = (labels: string[]): Array<[string, string]> =>
      labels.map((l) => [`【${l}】`, String(brief[BRIEF_FIELD_OF[l]])]);
    return briefProductInfo(
      profile,
      brief,
      isMainPosterPersonPosition(key),
      rows(['灯光策略', '色彩策略', '背景策略', '版式策略']),
      rows(['商品保真', '商品占比', '品类策略', '营销心理']),
    );
  }
  if (profile) {
    const at = SCENE_INDEX[key];
    return profileProductInfo(profile, DIRECTION_FIELDS[key] ?? [], (field) => {
      if (field !== 'scenes') return undefined;
      return at !== undefined && profile.scenes[at] ? profile.scenes[at] : joinFacts(profile.scenes);
    });
  }
  return input.productInfo;
}

function styleRoleLines(input: PositionPromptInput): string[] {
  if (input.styleImageCount <= 0) {
    return [
      '- 当前任务没有外部风格参考图，请基于商品自身品类、卖点、使用场景和生成方向进行原创设计，不要虚构无关品牌、Logo、文字或竞品元素。',
    ];
  }
  if (input.styleMode === 'reuse') {
    const from = Math.max(1, input.productImageCount) + 1;
    return [
      `- 第${from}张及之后是风格复用图：复用其中的人物、发型、妆造、场景、空间、道具、光线、机位和摄影质感。`,
      '- 人物姿态、动作和与商品的互动需为当前商品重新设计，不照搬参考图动作。',
      '- 不得复制参考图中的商品、品牌、Logo、文字或包装。',
    ];
  }
  return [
    '- 用户选择“参考风格图”：风格图不作为绘图输入，只以下方 StyleDNA 文本描述参与创作。',
    '- 请根据 StyleDNA 原创一个同等质感的新场景，不复刻参考图构图。',
    '- 不得出现参考图中的人物身份、品牌、Logo、文字或商品。',
  ];
}

const OUTDOOR_STANDARD = [
  '【户外大画幅广告执行标准 - 高优先级】',
  '- 远距离扫视三秒内必须识别商品、主标题和核心信息。',
  '- 画面只保留一个商品主体、一个动作或视觉隐喻、一个短标题。',
  '- 使用大面积干净色区，为标题和画面边缘保留安全区。',
  '- 最多一个2-6字主标题和一行副标题，不堆砌文字。',
  '- 标题粗字重、大字面、高对比，远距离清晰可读。',
  '- poster_specs（参数）只表达1-3个已确认的事实。',
  '- 保持高级感，不做廉价促销；不得声称或标注 DPI、CMYK、物理尺寸或字体文件。',
].join('\n');

/** The drawing prompt of one position. */
export function buildPositionPrompt(input: PositionPromptInput): string {
  const poster = input.preset.id === 'control';
  const key = input.positionKey;
  const parts: string[] = [];
  const hasStyleImages = input.styleImageCount > 0;
  if (hasStyleImages && (input.reusedStyleImageCount > 0 || input.styleMode === 'reference'))
    parts.push(REFERENCE_SCENE_RESTORATION);
  parts.push(
    '你是一名世界级电商视觉设计师。\n\n只生成当前页面方向的一张主图；只表达当前方向的一个核心信息，不加入其它方向内容。\n第1张输入图是当前商品主体参考；保持商品结构、颜色、材质纹理、Logo、标签及商品原有文字不变，其它输入图只按声明角色使用。',
  );
  parts.push(styleRoleLines(input).join('\n'));
  const people = peopleBlock(input.cast, input.modelDna, key);
  if (people) parts.push(people);
  if (poster) parts.push(OUTDOOR_STANDARD);
  parts.push(
    CREATIVE_CONTROL_FIELDS.map(([k, , title]) => title + creativeFragment(k, input.controls[k])).join('\n'),
  );
  const scale = buildScaleControlPromptFragment(
    resolveScaleRefs(input.controls.scaleRefs, input.category),
    input.controls.scaleStrictness,
  );
  if (scale) parts.push('[PHYSICAL SCALE]\n' + scale);
  const template = input.preset.templates[key] ?? MAIN_IMAGE_TEMPLATES[key];
  parts.push(pageTemplateSection(template, key));
  if (isMainPosterPersonPosition(key)) parts.push(PERSON_REQUIREMENT);
  parts.push('\n【产品信息】\n' + positionProductInfo(input));
  parts.push(
    '\n' +
      [
        ...languageLines(input.outputLanguage),
        '【电商平台视觉语法】',
        '当前平台：' + input.platform,
        '平台只影响视觉语法、文案语气和色彩倾向，不得新增商品事实、价格、认证、销量、平台Logo、店铺名或未确认承诺。',
        poster
          ? '户外大画幅规则优先于平台风格：平台的信息密度、卡片、标签、图标、贴纸和行动号召元素一律让位于远距离识别。'
          : '页面方向优先级高于平台风格；若平台元素与当前页面方向冲突，必须舍弃平台元素，只保留平台的色彩、排版节奏和信息密度。',
        ...platformLines(input.platform),
      ].join('\n'),
  );
  parts.push(
    '\n' +
      [
        ...fontSchemeLines(input.fontStrategy),
        poster
          ? '户外字体执行：保留品类字体气质，但远距离可读优先；只用一个2-6字主标题，最多一行副标题；超粗、大字面、高对比的文字只放在预留安全区；商品上已有文字保持不变。'
          : '- 字体大小：一级标题用大号字，二级标题（如有）用中号字，正文用小号字',
      ].join('\n'),
  );
  const style = input.styleDNA;
  if (input.styleMode === 'reference' && hasStyleImages && style)
    parts.push(styleReferenceSection(style, '主图海报'));
  parts.push(finalRequirements('一张完整电商主图海报'));
  return parts.join('\n');
}
