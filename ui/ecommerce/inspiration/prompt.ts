// The drawing prompt of one direction of an inspiration detail set: its role, the direction's opening,
// the product and style-image roles, the cast or model identity, the exposure rule, the text-fidelity
// block, the template of the structure, the product information, language and platform (or, for the
// buyer-show pages of 经典版, the amateur caption), typography, the StyleDNA, the final requirements and
// the product-fidelity text.
import { buildFontPrompt, type FontSettings } from '@kit/controls/fontPrompt';
import {
  buildProductFidelityPrompt,
  buildTextFidelityBlock,
  type ProductFidelityOptions,
} from '@kit/controls/productFidelity';
import { DETAIL_STRUCTURE_PRESETS, type DetailStructurePreset } from '../sets/detailStructurePresets';
import {
  PERSON_REQUIREMENT,
  REFERENCE_SCENE_RESTORATION,
  briefProductInfo,
  buildSetFontConsistencyPrompt,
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
import { FONT_STRATEGIES, LANGUAGE_NAMES } from '../sets/styleTables';
import type { DirectionBrief, ProductProfile } from './analysis';

/** The profile fields of each direction when it has no brief. */
export const DIRECTION_FIELDS: Readonly<Record<string, readonly string[]>> = {
  hero: ['productName', 'category', 'targetAudience', 'designStyle'],
  overview: ['productName', 'sellingPoints'],
  scene1: ['productName', 'scenes', 'targetAudience'],
  scene2: ['productName', 'scenes', 'targetAudience'],
  scene3: ['productName', 'scenes', 'designStyle'],
  scene4: ['productName', 'scenes'],
  core: ['productName', 'sellingPoints'],
  design: ['productName', 'designStyle', 'colorScheme'],
  material_craft: ['productName', 'materials', 'craftDetails'],
  value: ['productName', 'sellingPoints', 'specs', 'comparisonPoints', 'packaging'],
  detail: ['productName', 'detailFeatures'],
  deconstruct: ['productName', 'materials', 'craftDetails', 'detailFeatures'],
  compare: ['productName', 'comparisonPoints'],
  effect1: ['productName', 'functions', 'scenes'],
  effect2: ['productName', 'functions', 'scenes'],
  trust: ['productName', 'brandStory'],
  params: ['productName', 'specs'],
  instructions: ['productName', 'functions'],
  package: ['productName', 'packaging'],
  after_sale: ['productName', 'afterSalePolicy'],
};

export const SCENE_INDEX: Readonly<Record<string, number>> = { scene1: 0, scene2: 1, scene3: 2, scene4: 3 };

/** Two example amateur captions per output language: the first for effect1, the second for effect2. */
export const BUYER_SHOW_CAPTIONS: Readonly<Record<string, readonly [string, string]>> = {
  'zh-CN': ['「买家自拍」「正面展示」', '「日常使用」「日常随拍」'],
  'zh-TW': ['「買家自拍」「正面展示」', '「日常使用」「日常隨拍」'],
  'zh-HK': ['「買家自拍」「正面展示」', '「日常使用」「日常隨手影」'],
  'en-US': ['"selfie" "front view"', '"daily use" "daily snap"'],
  'en-GB': ['"selfie" "front view"', '"everyday use" "daily snap"'],
  'en-AU': ['"selfie" "front view"', '"everyday use" "daily snap"'],
  'en-CA': ['"selfie" "front view"', '"daily use" "daily snap"'],
  'ja-JP': ['「自撮り」「正面」', '「日常使い」「日常スナップ」'],
  'ko-KR': ['"셀카" "정면"', '"일상 사용" "데일리 스냅"'],
  'fr-FR': ['« selfie » « vue de face »', '« au quotidien » « photo du jour »'],
  'fr-CA': ['« égoportrait » « vue de face »', '« au quotidien » « photo du jour »'],
  'de-DE': ['„Selfie" „Vorderansicht"', '„Alltag" „Schnappschuss"'],
  'es-ES': ['"selfie" "vista frontal"', '"uso diario" "foto del día"'],
  'es-MX': ['"selfie" "de frente"', '"uso diario" "foto casual"'],
  'it-IT': ['"selfie" "vista frontale"', '"uso quotidiano" "scatto del giorno"'],
  'pt-BR': ['"selfie" "de frente"', '"uso diário" "foto do dia"'],
  'pt-PT': ['"selfie" "vista de frente"', '"uso diário" "foto do dia"'],
  'ru-RU': ['«селфи» «вид спереди»', '«каждый день» «снимок дня»'],
  'ar-SA': ['"سيلفي" "من الأمام"', '"استخدام يومي" "لقطة يومية"'],
  'ar-AE': ['"سيلفي" "من الأمام"', '"استخدام يومي" "لقطة يومية"'],
  'fa-IR': ['«سلفی» «نمای روبرو»', '«استفاده روزانه» «عکس روزانه»'],
  'he-IL': ['"סלפי" "מבט מלפנים"', '"שימוש יומיומי" "צילום יומי"'],
  'hi-IN': ['"सेल्फी" "सामने से"', '"रोज़ाना उपयोग" "डेली स्नैप"'],
  'th-TH': ['"เซลฟี่" "ด้านหน้า"', '"ใช้ทุกวัน" "ถ่ายเล่นรายวัน"'],
  'vi-VN': ['"tự sướng" "mặt trước"', '"dùng hằng ngày" "ảnh thường ngày"'],
  'id-ID': ['"swafoto" "tampak depan"', '"pemakaian harian" "foto harian"'],
  'tr-TR': ['"selfie" "önden görünüm"', '"günlük kullanım" "günlük kare"'],
  'nl-NL': ['"selfie" "vooraanzicht"', '"dagelijks gebruik" "dagelijkse kiek"'],
  'pl-PL': ['„selfie" „widok z przodu"', '„na co dzień" „fotka dnia"'],
  'sv-SE': ['"selfie" "framifrån"', '"daglig användning" "vardagsbild"'],
};

/** The directions that show people. */
export const isInspirationPersonDirection = (key: string) => isPersonPosition(key, []);

const INFO_DIRECTIONS = ['params', 'instructions', 'package', 'after_sale'];

export interface InspirationPromptInput {
  preset: DetailStructurePreset;
  positionKey: string;
  /** The page's prompt text (the product information when there is no profile). */
  productInfo: string;
  profile?: ProductProfile | null;
  briefs?: Record<string, DirectionBrief> | null;
  styleDNA?: StyleDescription | null;
  productImageCount: number;
  styleImageCount: number;
  styleMode: 'reference' | 'reuse';
  fontStrategy: string;
  outputLanguage: string;
  platform: string;
  fidelity: ProductFidelityOptions;
  modelDna?: ModelDna | null;
  cast?: CastPlan | null;
}

export const isBuyerShow = (presetId: string, key: string) =>
  presetId === 'classic' && (key === 'effect1' || key === 'effect2');

/** The "【产品信息】" section of a direction: its brief, else its profile fields, else the page's text. */
export function directionProductInfo(input: InspirationPromptInput): string {
  const { positionKey: key, profile, briefs } = input;
  const brief = briefs?.[key];
  if (brief) return briefProductInfo(profile, brief, isInspirationPersonDirection(key));
  if (profile) {
    const s = profile.scenes;
    const at = SCENE_INDEX[key];
    return profileProductInfo(profile, DIRECTION_FIELDS[key] ?? [], (field) => {
      if (field === 'scenes') {
        if (key === 'effect2') return s[1] ?? s[2] ?? s[0] ?? '';
        return at !== undefined ? (s[at] ?? joinFacts(s)) : joinFacts(s);
      }
      if (field === 'sellingPoints' && key === 'core') return profile.sellingPoints[0] ?? '';
      return undefined;
    });
  }
  return input.productInfo;
}

function directionOpening(key: string, buyerShow: boolean): string {
  if (buyerShow && key === 'effect1')
    return '经典模式用户体验1：只生成一张普通消费者正在使用商品的非专业手机照片或自拍照；必须有一个明确使用动作和真实互动关系。';
  if (buyerShow && key === 'effect2')
    return '经典模式用户体验2：只生成一张商品融入日常后的普通消费者手机随拍、自拍或镜子自拍；表现一种真实生活状态，不重复用户体验1。';
  if (key === 'deconstruct') return '材料是唯一主角；禁止出现完整商品图；商品只能以极小材料来源线索出现。';
  if (key === 'material_craft')
    return '只生成当前方向的表面材质与工艺证明；不加入生活场景、人物使用、参数、售后或材料样板。';
  if (key === 'detail') return '只展示当前方向要求的外部部件或局部结构细节，不生成完整英雄商品图或无关场景。';
  if (INFO_DIRECTIONS.includes(key))
    return '只执行当前方向的信息结构和已确认事实，不加入场景大片、卖点合集或其它页面内容。';
  if (isInspirationPersonDirection(key))
    return '只生成当前方向指定的一个场景或动作关系，不加入其它方向的卖点、参数、步骤、包装或售后。';
  return '只生成当前页面方向的一张图，只表达当前方向的一个核心信息，不加入其它页面方向内容.';
}

const EXPOSURE =
  '基础曝光必须明亮且均匀可读：商品主体、材质纹理、结构细节、Logo/原有文字和人物面部清晰可见；允许有方向性的柔光、侧光、轮廓光或聚光，但禁止整体欠曝、死黑背景、纯剪影、过重阴影或光线导致主体细节不可辨识。';

function styleImageLine(input: InspirationPromptInput, buyerShow: boolean): string {
  if (input.styleImageCount <= 0) return '当前没有外部风格参考，只依据商品图和当前方向信息原创设计。';
  if (buyerShow)
    return '经典模式用户体验方向不复用风格参考图的版式、字体、文案或商业排版，只保留当前商品图作为商品事实来源。';
  if (input.styleMode === 'reuse') {
    const from = Math.max(1, input.productImageCount) + 1;
    return (
      `输入图片中第${from}张及之后为风格复用参考；` +
      '只取与当前方向相符的空间、光影、色彩、道具和摄影语言；不得复制参考图中的商品、品牌、Logo、文字或包装；参考图偏暗时提高曝光，保证主体明亮清晰。'
    );
  }
  return (
    '风格参考仅通过已提取的视觉特征参与绘图；' +
    '依据提取的视觉特征原创当前方向自己的场景，不复刻参考图构图；参考图偏暗时提高曝光，保证主体明亮清晰。'
  );
}

/** The `FontSettings` of a font strategy, by its mood. */
export function fontSettingsOf(fontStrategy: string): FontSettings {
  const mood = FONT_STRATEGIES[fontStrategy]?.mood ?? '';
  return {
    enabled: true,
    fontStyle: mood === '未来科技' ? '未来感' : mood === '温馨亲切' ? '温暖自然' : '现代极简',
    fontWeight: '中等',
    fontHierarchy: '中',
    fontLayout: '自由构图',
    fontDensity: '低',
    fontMood: mood || '专业',
    fontBrandLevel: '国际品牌',
    fontReadability: '高',
    fontPromotionalLevel: '弱',
    fontIntegration: '与产品融合',
  };
}

function fontSection(fontStrategy: string): string {
  const paragraph = buildFontPrompt(fontSettingsOf(fontStrategy));
  if (paragraph) return '【字体方案】\n' + paragraph;
  return [
    ...fontSchemeLines(fontStrategy),
    '- 字体大小：一级标题用大号字，二级标题（如有）用中号字，正文用小号字',
  ].join('\n');
}

/** The drawing prompt of one direction. */
export function buildPositionPrompt(input: InspirationPromptInput): string {
  const key = input.positionKey;
  const presetId = input.preset.id;
  const buyerShow = isBuyerShow(presetId, key);
  const person = isInspirationPersonDirection(key);
  const hasStyle = input.styleImageCount > 0;
  const parts: string[] = [];
  if (hasStyle) parts.push(REFERENCE_SCENE_RESTORATION);
  parts.push(
    (buyerShow ? '你是一名擅长真实用户内容的生活摄影指导。' : '你是一名世界级电商视觉设计师。') + '\n',
  );
  parts.push(directionOpening(key, buyerShow));
  parts.push(
    '第1张输入图是当前商品主体参考；保持商品结构、颜色、材质纹理、Logo、标签及商品原有文字不变，其它输入图只按声明角色使用。',
  );
  const people = peopleBlock(input.cast, input.modelDna, key);
  if (people) parts.push(people);
  parts.push(EXPOSURE);
  parts.push(styleImageLine(input, buyerShow));
  if (input.productImageCount > 0 && input.fidelity.preserveText)
    parts.push('\n' + buildTextFidelityBlock() + '\n');
  if (!buyerShow && person)
    parts.push(
      '场景或动作必须服务当前方向，商品与空间、人物或道具只建立一种清晰关系，保持商业摄影级真实和主体清晰。',
    );
  const template = input.preset.templates[key] ?? DETAIL_STRUCTURE_PRESETS.classic.templates[key];
  parts.push(pageTemplateSection(template, key));
  if (person) parts.push(PERSON_REQUIREMENT);
  parts.push('\n【产品信息】\n' + directionProductInfo(input));
  const language = input.outputLanguage;
  if (buyerShow) {
    const caption = BUYER_SHOW_CAPTIONS[language]?.[key === 'effect1' ? 0 : 1];
    parts.push(
      '\n' +
        [
          '【标题要求】',
          '只允许一个简单业余的随手说明文字，描述方式类似 ' +
            (caption ?? '自拍、正面、日常使用等') +
            '，文字内容贴合画面自定；使用普通无衬线字体，无任何设计感排版；不得新增其它文案、标签、贴纸、评分、评论、促销或信息卡片；商品上原有的文字保持不变。',
          ...languageLines(language, false),
          '【文字语言铁律】说明文字只使用' +
            (LANGUAGE_NAMES[language] ?? language) +
            '；商品上原有的文字、Logo 和标签保持原样，不翻译、不改写。',
        ].join('\n'),
    );
  } else {
    parts.push(
      '\n' +
        [
          ...languageLines(language),
          '【电商平台视觉语法】',
          '当前平台：' + input.platform,
          '平台只影响视觉语法、信息密度、文案语气和版式节奏，不得新增商品事实、价格、认证、销量、平台Logo、店铺名或未确认承诺。',
          '页面方向优先级高于平台风格；若平台元素与当前页面方向冲突，必须舍弃平台元素，只保留平台的色彩、排版节奏和信息密度。',
          ...platformLines(input.platform),
        ].join('\n'),
    );
  }
  parts.push('\n' + fontSection(input.fontStrategy));
  parts.push('\n【套图统一字体规范】\n' + buildSetFontConsistencyPrompt(input.fontStrategy));
  const style = input.styleDNA;
  if (!buyerShow && hasStyle && input.styleMode === 'reference' && style)
    parts.push(styleReferenceSection(style, '详情页', true));
  if (buyerShow) {
    parts.push(
      [
        '【最终图像生成要求】',
        '- 生成一张普通消费者的真实日常照片，不是详情页海报或设计稿。',
        '- 只有一个业余随手说明文字，普通小号无衬线字体，不使用【字体方案】和【套图统一字体规范】。',
        '- 允许业余手机拍摄质感、轻微构图偏移和自然曝光；禁止影棚布光、专业模特、广告感和信息图。',
        '- 不得把本提示词的任何章节标题画进图片。',
      ].join('\n'),
    );
  } else {
    parts.push(finalRequirements('一张完整电商详情页图片'));
    const fidelity = buildProductFidelityPrompt(input.fidelity);
    if (fidelity) parts.push(fidelity);
  }
  return parts.join('\n');
}
