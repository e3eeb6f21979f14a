// The super detail page's form: its record, option lists, the twenty directions of the "super" structure,
// the values of a fresh page and those after a browser reload, and the page's storage keys.
import { DETAIL_STRUCTURE_PRESETS, type DetailStructureItem } from '../sets/detailStructurePresets';
import { STUDIO_LANGUAGES } from '../sets/styleTables';

export interface SuperDetailParams {
  productTitle: string;
  sellingPoints: string[];
  platform: string;
  audience: string;
  productType: string;
  style: string;
  lens: string;
  lighting: string;
  /** Ticked direction keys, in the order they were ticked. */
  structure: string[];
  mainGoal: string;
  subGoals: string[];
  language: string;
  languageModel: string;
  drawingModel: string;
  userPrompt: string;
  ratio: string;
  resolution: string;
  density: number;
  promotion: number;
  infoDensity: number;
  brandDNA?: string;
}

export const PLATFORMS = ['通用', '淘宝', '天猫', '京东', '亚马逊', 'TikTok Shop', '小红书', '拼多多'];
export const AUDIENCES = ['通用', '女性', '男性', 'Z世代', '白领', '高净值', '宝妈', '学生', '极客玩家'];
export const PRODUCT_TYPES = [
  '通用',
  '3C数码',
  '美妆护肤',
  '服饰鞋包',
  '食品饮料',
  '家具家居',
  '母婴',
  '宠物',
  '户外运动',
  '珠宝奢品',
];
export const STYLES = [
  '通用',
  'Apple极简',
  'Dyson科技',
  'INS生活方式',
  '日系治愈',
  '高级电影感',
  '未来科技',
  '北欧极简',
  '户外大片',
];
export const LENSES = ['通用', '微距', '广角', '长焦', '人像镜头', '电影镜头'];
export const LIGHTINGS = ['通用', '冷调科技光', '高级柔光', '戏剧化灯光', '自然光', '暖调氛围光'];
export const MAIN_GOALS = [
  '提升CTR',
  '提升高级感',
  '提升加购率',
  '提升品牌感',
  '提升停留时长',
  '爆款风格',
  '提升信任感',
  '提升种草感',
];
export const SUB_GOALS = [
  '去AI感',
  '强情绪',
  '强代入',
  '强功能',
  '品牌感',
  '摄影感',
  '多信息',
  '年轻化',
  '女性向',
  '极简风',
];
/** The output languages as [label, code]. */
export const LANGUAGES: ReadonlyArray<readonly [string, string]> = STUDIO_LANGUAGES.map(
  ({ value, label }) => [label, value] as const,
);

/** The label of a language code; a code outside the list is used unchanged. */
export const languageLabel = (code: string): string => LANGUAGES.find(([, c]) => c === code)?.[0] ?? code;

/** The twenty directions, in preset order. */
export const SUPER_DIRECTIONS: readonly DetailStructureItem[] = DETAIL_STRUCTURE_PRESETS.super.items;
export const SUPER_KEYS: readonly string[] = SUPER_DIRECTIONS.map((d) => d.key);
export const directionOf = (key: string) => SUPER_DIRECTIONS.find((d) => d.key === key);
/** A direction's position label: its UI label, else its key. */
export const directionLabel = (key: string) => directionOf(key)?.uiLabel || key;

export const DEFAULT_STRUCTURE = [
  'kv',
  'scene',
  'annotation',
  'pain_point',
  'feature2',
  'material',
  'craft',
  'function',
  'color_options',
  'packaging',
  'params',
  'after_sale',
];

export function freshParams(): SuperDetailParams {
  return {
    productTitle: '',
    sellingPoints: [],
    platform: '通用',
    audience: '通用',
    productType: '通用',
    style: '通用',
    lens: '通用',
    lighting: '通用',
    structure: [...DEFAULT_STRUCTURE],
    mainGoal: '提升CTR',
    subGoals: ['去AI感', '高级摄影感'],
    language: 'zh-CN',
    languageModel: '',
    drawingModel: '',
    userPrompt: '',
    ratio: '1:1',
    resolution: '2K',
    density: 60,
    promotion: 20,
    infoDensity: 65,
  };
}

/**
 * The form after a browser reload: nothing ticked and no goals. The language and the sliders take the
 * fresh page's values (the reload's "zh" is not an option of the list, and 5/3/5 are not the defaults).
 */
export function reloadParams(): SuperDetailParams {
  return {
    ...freshParams(),
    structure: [],
    mainGoal: '',
    subGoals: [],
    resolution: '1K',
  };
}

export const ROUTE = '/ecommerce/detail-page';
export const GALLERY_DIR = 'xiangqingye-chaoneng';
export const FEATURE_LABEL = '超能详情';
export const CATEGORY = `gallery/${GALLERY_DIR}`;
export const FINALIZED_EVENT = 'detail-page-set-finalized';

export const FULL_STATE_KEY = 'detailPage:fullState';
export const SESSION_PARAMS_KEY = 'detailPage:sessionParams';
export const SESSION_TEMPLATE_KEY = 'detailPage:sessionTemplateId';
export const PRODUCT_IMAGES_KEY = 'detail_page_product_images';
export const BRAND_IMAGE_KEY = 'detail_page_brand_image';
export const OLD_KEYS = ['detailPage:taskGroupId', 'detailPage:taskParams'];
export const SESSION_KEYS = [
  FULL_STATE_KEY,
  SESSION_PARAMS_KEY,
  SESSION_TEMPLATE_KEY,
  PRODUCT_IMAGES_KEY,
  BRAND_IMAGE_KEY,
  ...OLD_KEYS,
];
export const TEMPLATE_ID_KEY = 'detail_page_template_id';
export const DRAWER_PROMPT_KEY = 'detail_page_drawer_prompt';
