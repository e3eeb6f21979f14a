// The two-pass analysis of the detail-set workbench: pass 1 reads the product photos for the product's
// facts, pass 2 reads the reference pages (with those facts embedded) for one plan per page. This module
// holds the prompts, the tolerant extraction of the answers, their normalised view and the font strategy
// chosen from the category.
import {
  codeFenceBlocks,
  isPlainObject,
  parseAnalysisJson,
  scanBalancedObject,
  stripThinkBlocks,
  tryParseJson,
} from '@kit/json';
import { STUDIO_LANGUAGES } from '../sets/styleTables';

/** The workbench's two pages (config.ts): rebuild the references for the own product, or swap the product. */
export type DetailSetMode = 'replica' | 'replace';

export type Json = Record<string, unknown>;

export const LANGUAGE_DISPLAY_NAMES: Readonly<Record<string, string>> = Object.freeze({
  'zh-CN': '简体中文',
  'en-US': 'English (US)',
  'en-GB': 'English (UK)',
  'ja-JP': '日本語',
  'ko-KR': '한국어',
  'fr-FR': 'Français',
  'de-DE': 'Deutsch',
  'es-ES': 'Español',
  'it-IT': 'Italiano',
  'pt-BR': 'Português (BR)',
});

/** The studios' output languages that the workbench has a display name for. */
export const OUTPUT_LANGUAGE_OPTIONS: ReadonlyArray<{ label: string; value: string }> =
  STUDIO_LANGUAGES.filter((l) => Object.prototype.hasOwnProperty.call(LANGUAGE_DISPLAY_NAMES, l.value));

export const languageName = (code: string) =>
  Object.prototype.hasOwnProperty.call(LANGUAGE_DISPLAY_NAMES, code) ? LANGUAGE_DISPLAY_NAMES[code] : code;

// Font strategy by category.
export const FONT_CATEGORY_RULES: ReadonlyArray<readonly [RegExp, string]> = Object.freeze([
  [/数码|电子|科技|手机|电脑|智能|3C|相机|耳机|音响|家电|电器/, 'tech-sans'],
  [/家居|家具|家纺|灯具|床垫|枕头|窗帘|沙发|桌椅|收纳/, 'furniture-serif'],
  [/服饰|服装|女装|男装|童装|鞋|包|箱包|饰品|首饰|珠宝|手表/, 'fashion-magazine'],
  [/美妆|护肤|彩妆|香水|个护|洗护|口红|精华|面霜/, 'beauty-luxury'],
  [/母婴|儿童|宝宝|婴儿|玩具|童车|奶瓶/, 'baby-round'],
  [/食品|零食|饮料|茶|咖啡|酒|生鲜|烘焙|调味/, 'food-brand'],
  [/运动|户外|健身|瑜伽|骑行|露营|钓鱼/, 'sports-bold'],
  [/汽车|车载|汽配|机车|机械|工具|五金|工业/, 'auto-industrial'],
  [/宠物|猫|狗|犬|猫砂|宠粮/, 'pet-cute'],
] as const);

/** The strategy of the first rule the category matches, else nothing. */
export function fontStrategyOfCategory(category: string | undefined): string | undefined {
  if (!category) return undefined;
  return FONT_CATEGORY_RULES.find(([re]) => re.test(category))?.[1];
}

// Extraction.
const isShaped = (v: unknown): v is Json =>
  isPlainObject(v) &&
  Object.keys(v).length > 0 &&
  (Array.isArray(v.pages) ||
    (typeof v.cat === 'string' && typeof v.name === 'string') ||
    Array.isArray(v.page_structure) ||
    Array.isArray(v.page_mapping));

const blockScore = (v: Json, text: string) =>
  (Array.isArray(v.pages) ? v.pages.length * 100 : 0) +
  (isPlainObject(v.product) ? 50 : 0) +
  (isPlainObject(v.style) ? 20 : 0) +
  text.length;

/** The whole text as JSON, else the best-scoring fenced block. */
function directOrFenced(text: string): Json | null {
  const whole = tryParseJson(text.trim());
  if (isShaped(whole)) return whole;
  let best: Json | null = null;
  let bestScore = -1;
  for (const block of codeFenceBlocks(text)) {
    const body = block.trim();
    const v = tryParseJson(body);
    if (!isShaped(v)) continue;
    const s = blockScore(v, body);
    if (s > bestScore) {
      best = v;
      bestScore = s;
    }
  }
  return best;
}

/** The first analysis-shaped balanced object of the text, from every "{" (quotes and escapes respected). */
function braceScan(text: string): Json | null {
  for (let at = text.indexOf('{'); at >= 0; at = text.indexOf('{', at + 1)) {
    if (text[at + 1] === '}') continue;
    const end = scanBalancedObject(text, at);
    if (end < 0) continue;
    const v = tryParseJson(text.slice(at, end + 1));
    if (isShaped(v)) return v;
  }
  return null;
}

/**
 * The analysis object of a model's answer: the text itself, its fenced blocks (best score), the same
 * without think blocks, the kit's tolerant reader, then a brace scan; nothing when no reading gives an
 * analysis-shaped object.
 */
export function extractJsonObject(text: string | null | undefined): Json | null {
  if (typeof text !== 'string' || !text.trim()) return null;
  const found = directOrFenced(text);
  if (found) return found;
  const thinkless = stripThinkBlocks(text);
  const fromThinkless = directOrFenced(thinkless);
  if (fromThinkless) return fromThinkless;
  for (const t of [thinkless, text]) {
    const repaired = parseAnalysisJson(t);
    const v = repaired ? tryParseJson(repaired) : undefined;
    if (isShaped(v)) return v;
  }
  return braceScan(thinkless) ?? braceScan(text);
}

// Normalised view.
export interface SetPerson {
  role: string;
  gender: string;
  skin: string;
  ethnicity: string;
  age: string;
  posture: string;
  body_orientation: string;
  expression: string;
  outfit: string;
  hairstyle: string;
  conflict_with_product: string;
  adjustment_reason: string;
}

export const PERSON_FIELDS: ReadonlyArray<keyof SetPerson> = [
  'role',
  'gender',
  'skin',
  'ethnicity',
  'age',
  'posture',
  'body_orientation',
  'expression',
  'outfit',
  'hairstyle',
  'conflict_with_product',
  'adjustment_reason',
];

export interface NormalizedAnalysis {
  product: {
    category: string;
    name_hint: string;
    appearance: string;
    material: string;
    ratio: string;
    facts: Json;
    selling_points: unknown;
    specs: unknown;
    usage_scenarios: unknown;
    copy_keywords: unknown;
  };
  style: { design: string; color: string; lighting: string; background: string; density: string };
  pages: Json[];
  avoid: unknown;
  raw: Json;
}

export const DEFAULT_AVOID =
  '不复制原文案（逐字）、Logo、品牌符号、原商品图、原文逐字句式、特定人物面部/身份；参考页的模特姿态、动作风格、场景元素、构图、光影、版式、摄影风格属于设计策略，可参考并按当前商品适配改编';

/** A value as plain text: texts trimmed, numbers and flags as text, anything else empty. */
export const str = (v: unknown): string =>
  typeof v === 'string' ? v.trim() : typeof v === 'number' || typeof v === 'boolean' ? String(v) : '';

/** The first non-empty text among the values. */
export const firstText = (...values: unknown[]): string => {
  for (const v of values) {
    const t = str(v);
    if (t) return t;
  }
  return '';
};

const obj = (v: unknown): Json => (isPlainObject(v) ? v : {});

/** A list as text: entries joined by "、" (objects by their named fields or labelled entries). */
export function listText(value: unknown, labelOf: (k: string) => string = (k) => k): string {
  if (value === undefined || value === null) return '';
  if (!Array.isArray(value)) return typeof value === 'object' ? objectText(value, labelOf) : str(value);
  return value
    .map((e) => {
      if (!isPlainObject(e)) return str(e);
      const a = ['slot', 'role', 'need', 'value'].map((k) => str(e[k])).filter(Boolean);
      if (a.length) return a.join('：');
      const b = ['name', 'label', 'text', 'value'].map((k) => str(e[k])).filter(Boolean);
      if (b.length) return b.join('：');
      return objectText(e, labelOf);
    })
    .filter(Boolean)
    .join('、');
}

/** An object as text: its non-empty entries "<label>=<value>" (lists joined by "/") joined by "；". */
export function objectText(value: unknown, labelOf: (k: string) => string = (k) => k): string {
  if (!isPlainObject(value)) return '';
  return Object.entries(value)
    .map(([k, v]) => {
      const t = Array.isArray(v) ? v.map(str).filter(Boolean).join('/') : str(v);
      return t ? `${labelOf(k)}=${t}` : '';
    })
    .filter(Boolean)
    .join('；');
}

function normalPerson(p: unknown): SetPerson {
  const o = obj(p);
  const out = {} as SetPerson;
  for (const k of PERSON_FIELDS) out[k] = str(o[k]);
  return out;
}

function withPeople(page: Json): Json {
  const people = page.people;
  const list = Array.isArray(people) ? people : isPlainObject(people) ? [people] : [];
  return { ...page, people: list.map(normalPerson) };
}

/** The analysis in one shape whatever keys the answer used; nothing without an analysis. */
export function normalizeSetAnalysis(analysis: unknown, pageCount: number): NormalizedAnalysis | null {
  if (!isPlainObject(analysis)) return null;
  const a = analysis;
  const p = obj(isPlainObject(a.product) ? a.product : a.product_analysis);
  const category =
    firstText(p.category, p.cat) || [str(p.category), str(p.subcategory)].filter(Boolean).join('/');
  const product = {
    category,
    name_hint: firstText(p.name_hint, p.name),
    appearance: firstText(p.appearance, p.look) || listText(p.appearance_features),
    material:
      firstText(p.material, p.mat) ||
      [listText(p.materials), str(p.craftsmanship)].filter(Boolean).join('、'),
    ratio: firstText(p.ratio, p.proportion, p.proportions),
    facts: obj(p.facts),
    selling_points: p.selling_points ?? p.points ?? p.core_selling_points ?? p.core_function,
    specs: p.specs,
    usage_scenarios: p.usage_scenarios ?? p.scenes,
    copy_keywords: p.copy_keywords ?? p.words,
  };
  const s = obj(isPlainObject(a.style) ? a.style : a.visual_dna);
  const layoutDna = obj(a.layout_dna);
  const style = {
    design: firstText(s.design, s.design_style),
    color:
      str(s.color) ||
      (isPlainObject(s.color_system) ? JSON.stringify(s.color_system) : '') ||
      [s.main_color, s.secondary_color, s.accent_color].map(str).filter(Boolean).join('、'),
    lighting:
      firstText(s.lighting, s.light) ||
      [s.lighting_style, s.shadow_style, s.contrast_level].map(str).filter(Boolean).join('、'),
    background: firstText(s.background, s.bg, s.background_style, s.texture_style),
    density: firstText(s.density, layoutDna.information_density, layoutDna.hierarchy_style),
  };
  let pages: Json[];
  if (Array.isArray(a.pages)) {
    pages = a.pages.map((x) => withPeople(obj(x)));
  } else {
    const structure = Array.isArray(a.page_structure) ? a.page_structure : [];
    const mapping = Array.isArray(a.page_mapping) ? a.page_mapping : [];
    const n = Math.max(pageCount, structure.length, mapping.length);
    pages = Array.from({ length: n }, (_, k) => {
      const ps = obj(structure[k]);
      const pm = obj(mapping[k]);
      return withPeople({
        i: k + 1,
        type: firstText(pm.reference_page_type, ps.page_type) || 'Custom',
        goal: firstText(ps.page_goal, pm.new_page_theme),
        layout: firstText(ps.layout_type, layoutDna.composition_style),
        visual: firstText(ps.visual_focus, pm.recommended_visual_direction),
        selling_point: str(pm.new_core_selling_point),
        copy: str(pm.recommended_copy_direction),
        marketing: str(ps.marketing_goal),
      });
    });
  }
  const avoid =
    a.avoid !== undefined && a.avoid !== null && a.avoid !== '' ? a.avoid : (DEFAULT_AVOID as unknown);
  return { product, style, pages, avoid, raw: a };
}

// Prompts.
export const PRODUCT_FACTS_SYSTEM_PROMPT = [
  '你是一名电商商品分析师。',
  '请只根据用户提供的商品图，输出一个可以被 JSON.parse 直接解析的 JSON 对象，且只包含以下字段：',
  'cat（品类）、name（商品名称线索）、look（外观，一句话）、mat（材质，一句话）、facts（简短硬事实对象）、points（卖点列表）、scenes（使用场景列表）、words（文案关键词列表）。',
  'look 与 mat 各用一句话概括，例如“深棕色木质柜体”，不要描述门板纹理、表面工艺或结构细节。',
  'facts 只写品牌、颜色、尺寸等简短硬事实；商品结构只写在键“结构特征”下，例如 {"结构特征":"双抽屉、竖纹门板、板式支腿"}。',
  '不要输出任何数字比例描述，比例容易误读且会误导商品绘制。',
  '每个字段都必须填写；不要输出 Markdown、代码块或任何解释文字。',
].join('\n');

const PEOPLE_FIELDS_TEXT =
  'role、gender、skin、ethnicity、age、posture、body_orientation、expression、outfit、hairstyle、conflict_with_product、adjustment_reason';

export const REPLICA_SYSTEM_PROMPT = [
  '你是一名资深电商运营专家、品牌视觉总监、商业摄影指导、电商详情页架构师、AI视觉分析专家。',
  '任务：分析新商品图与参考详情页套图，输出可用于无侵权重建的结构化复刻方案。',
  '只输出一个 JSON 对象（不要 Markdown、解释或代码块），包含 product（商品分析）、style（视觉DNA）、pages（逐页方案，每页含 people）和 avoid（侵权规避规则）。',
  '每个字段都必须填写；唯一例外：参考页没有可识别的主题时 pages[i].goal 为空字符串。',
  '描述文字中不要出现花括号（请用「」或【】代替），花括号会破坏解析。不要输出分析过程。',
  '【复刻/替换页模特 Style DNA 规则 — 高优先级 2026-07-15】',
  `参考页中的每个人物都在 pages[i].people 中单独列出，字段：${PEOPLE_FIELDS_TEXT}；没有人物时保留键并给空列表。默认沿用人物 Style DNA，除非与商品明显冲突；调整须写明原因；不得复制特定人物的面部或身份。`,
  '【人物姿态 DNA 优先级 — 与商品交互相关 2026-07-15】',
  '新商品与原商品尺寸或品类不同时，姿态仅作轻度参考，按新商品重新设计交互。',
  '【文案语言约定 — 高优先级】',
  '所有输出文案使用用户提示词“输出语言:”所指定的语言；参考页文案只用于识别结构、槽位、位置与层级；新商品自身的文字保持原样。',
].join('\n');

export const REPLACE_SYSTEM_PROMPT = [
  '你是一名资深电商详情页模板分析师、品牌视觉总监、商品替换设计专家。',
  '任务：分析新商品图与卖家自有详情页模板，输出保留模板版式、只替换商品与文案的结构化方案。',
  '只输出一个 JSON 对象（不要 Markdown、解释或代码块），包含 product（商品分析）、style（视觉DNA）、pages（逐页方案）和 avoid（侵权规避规则）。',
  '每个字段都必须填写；唯一例外：模板页没有可识别的主题时 pages[i].goal 为空字符串。',
  '描述文字中不要出现花括号（请用「」或【】代替），花括号会破坏解析。不要输出分析过程。',
  '【文案语言约定 — 高优先级】',
  '所有输出文案使用用户提示词“输出语言:”所指定的语言；模板文案只用于识别结构、槽位、位置与层级；新商品自身的文字保持原样。',
].join('\n');

/** The seller's text as a supplement of pass 2: nothing for analysis-like text, else one line of 160. */
export function sanitizeSupplement(text: string | null | undefined): string {
  const t = String(text ?? '');
  if (!t.trim()) return '';
  if (/【商品分析】|【参考详情页结构】|【视觉DNA】/.test(t)) return '';
  if (/"(pages|page_structure|product_analysis)"\s*:/.test(t)) return '';
  return Array.from(t.replace(/\s+/g, ' ').trim()).slice(0, 160).join('');
}

function taskBlock(mode: DetailSetMode, language: string, pages: number): string {
  if (mode === 'replica') {
    return [
      '任务：已有商品分析结果（下方嵌入），先确认商品事实；再逐页拆解参考页的页面目的、营销逻辑、信息层级、视觉气质、构图关系、光影/材质表现和文案槽位；最后为同款新商品生成“效果全面优化和提升”的原创详情页套图方案。',
      '商品事实只取自商品图（品类、名称、核心卖点、简短硬事实，结构写在“结构特征”下，外观与材质各一句话）。',
      '围绕商品设计光影（主光方向、光源类型、色温、阴影、高光、轮廓光、反射、对比、渐变；按材质区分金属、哑光、透明；自发光或反光商品单独处理），逐页写入 lighting_strategy。',
      '参考页的关键视觉元素（模特姿态、动作风格、场景元素、构图、光影、色彩、版式节奏、摄影风格）在适合商品尺寸与展示方式的前提下尽量复现；场景风格严格一致（雪山仍是雪山），版式与分区不变，人物逐人记录。',
      '不得复制特定人物的面部或身份、逐字文案、Logo、品牌符号、原商品或专属素材；整体商业质感提升。',
      `新文案使用${language}，商品自身文字保持原样。`,
      '每页必须给出 optimization_goal、original_layout_strategy、improved_visual_direction、lighting_strategy、original_copy_direction、text_slots、avoid_copying。',
    ].join('\n');
  }
  return [
    '任务：已有商品分析结果（下方嵌入），先确认商品事实；再逐页分析模板版面、旧商品区域、背景保留边界和文案槽位架构。',
    '模板文案只提供结构、槽位、位置、层级、行数、用途和参数名，不得沿用其措辞或旧商品的名称、品牌、卖点和数值；数值取自嵌入的商品事实，缺失的返回空值并在生成时删除，不得编造。',
    '模板是主画布：背景、构图、版式、文字区和信息模块保留，只替换旧商品区域并重写商品文案。',
    '每页必须给出 target_object（需替换的对象，用品类命名，如“床头柜”“台灯”“沙发上的抱枕”；没有则为空）、old_product_region、new_product_pose（只写摆放、角度、朝向与交互，不写结构）、background_keep、text_slots、replace_boundary。',
    `总页数:${pages}，必须为每张参考图输出一页。`,
    '【文案主题方向生成规则】',
    `模板中的所有文字（正式文案、贴纸标签、注释箭头）都计入；找出其主题方向（如“高端大气”“简约科技”“温馨实用”），用${language}写出新文案放入 text_slots 或 copy_structure 的 value，并给出分布；商品本身的文字不改；模板无文字时不设槽位；不得沿用模板原句。`,
    '【新商品比例铁律】',
    '新商品保持自身真实比例与尺寸，只要不遮挡保留元素即可超出旧区域；old_product_region 只标记位置与周边边界；不得为适配旧区域而缩放、加宽、增高、拉伸、压扁或变形；replace_boundary 只描述新商品空间与床头板、床品、墙面、绿植、地毯等保留元素的边界，不得写成适配或限定在旧区域内；位置沿用旧位置，角度、朝向与交互按新商品。',
  ].join('\n');
}

const PRODUCT_CONSISTENCY_RULES = [
  '【商品一致性 — 最高优先级】',
  '商品外轮廓、长宽比、厚度、部件数量、形状、位置、排列与连接关系保持不变；不得增加、删除、复制、合并、拆分、镜像、重排、拉伸、压缩、弯曲或圆角化，不得单独缩放某个部件；只允许镜头旋转或倾斜、整体等比例缩放、画面内移动、真实遮挡、接触阴影和环境光变化；刚性商品各部件比例不变；活动部件（抽屉、门、盖、铰链、支架、轮子）可在正常范围内展示移动，部件数量与连接不变。',
].join('\n');

const PRODUCT_VOLUME_RULES = [
  '【商品体量与使用环境】',
  '整体等比例缩放，使商品体量与场景参照物协调（如床头柜不应明显高于床体、边几不高于沙发扶手、台面小件不大于承载台面、柜类不挤占通道或保留元素）；体量关系写入 new_product_pose、replace_boundary 和版式策略。',
].join('\n');

const PEOPLE_STYLE_DNA_RULES = [
  '【复刻/替换页模特 Style DNA 规则 — 高优先级 2026-07-15，2026-08-02 补充】',
  `参考页中的每个人物都是 pages[i].people 的一项，含 ${PEOPLE_FIELDS_TEXT} 十二个字段（body_orientation 写身体相对镜头的朝向，补充 posture）；没有人物时给空列表；群像排布与站位写入 role 或 posture。`,
  '人物 Style DNA 默认全部沿用，除非与新商品明显冲突（例如男童奶瓶配成年女性属于性别冲突、宠物用品配儿童属于主体冲突）；可按商品受众调整，每项冲突或调整都写入 conflict_with_product 与 adjustment_reason；穿戴类商品由参考人物穿戴或携带新商品，其余 Style DNA 不变。',
  '【人物姿态 DNA 优先级 — 与商品交互相关 2026-07-15】',
  '新商品与原商品尺寸或品类不同时，姿态仅作轻度参考，按新商品重新设计交互。',
].join('\n');

function pageSkeleton(k: number): Json {
  const person = Object.fromEntries(PERSON_FIELDS.map((f) => [f, '']));
  return {
    i: k,
    type: '',
    goal: '',
    layout: '',
    target_object: '',
    optimization_goal: '',
    original_layout_strategy: '',
    improved_visual_direction: '',
    lighting_strategy: '',
    original_copy_direction: '',
    avoid_copying: '',
    bg_keep: '',
    background_keep: '',
    prod_area: '',
    old_product_region: '',
    new_product_pose: '',
    replace_boundary: '',
    visual: '',
    people: [person],
    copy_structure: [{ slot: '', role: '', need: '', value: '' }],
    text_slots: [{ slot: '', position: '', role: '', lines: '', need: '', value: '' }],
    remove_empty: true,
    place: '',
    keep: '',
  };
}

/** The pass-2 prompt: picture group, task block, rule blocks, the embedded facts and the JSON skeleton. */
export function buildReferencePassPrompt(
  refCount: number,
  languageCode: string,
  promptText: string,
  mode: DetailSetMode,
  facts: Json,
): string {
  const language = languageName(languageCode);
  const supplement = sanitizeSupplement(promptText);
  const group = mode === 'replace' ? '自有详情页模板' : '参考优秀详情页';
  const skeleton = {
    style: { design: '', color: '', light: '', bg: '', density: '' },
    pages: Array.from({ length: refCount }, (_, k) => pageSkeleton(k + 1)),
    avoid: '',
  };
  const lines = [
    `所有图均为${group}（共 ${refCount} 张），按上传顺序逐页对应。输出语言:${language}。`,
    taskBlock(mode, language, refCount),
    '【主题方向约束 — 高优先级】',
    '参考页没有可识别的主题时，pages[i].goal 为空字符串；不得编造主题；版式、构图、场景和文案仍需分析。',
    PRODUCT_CONSISTENCY_RULES,
    PRODUCT_VOLUME_RULES,
    '【文案语言约定 — 高优先级】',
    `所有输出文案使用${language}；参考文案只用于识别结构、槽位、位置、层级、行数和用途；新商品上的文字（Logo、品牌名、包装、标签、图案）保持原样。`,
    '【商品特征单次描述】',
    '商品的外观、材质和结构只在 product 中描述一次；页面字段只描述摆放、呈现及与场景的关系，提及商品时简写（“按其结构特征”“按商品事实”）；页面字段中禁止出现“2模块×4抽屉”之类的结构数字。',
    '【完整件替换约束】',
    '商品作为一个完整件替换和绘制，不得拆成部件或单元。',
    '嵌入的商品事实（已由商品图分析确定，直接使用且不可修改）：',
    JSON.stringify(facts),
    '【JSON 输出铁律 — 严格】',
    '只输出一个 JSON.parse 可以解析的对象；字符串值中不得出现 { 或 }（包括全角｛｝），请用「」或【】；括号必须配对；不要代码块；JSON 之外不要任何文字。输出前请自我校验：JSON.parse(你的输出) 是否成功？',
    PEOPLE_STYLE_DNA_RULES,
  ];
  if (supplement) {
    lines.push(
      '【用户补充要求 — 最高优先级】',
      '用户补充决定替换或保留哪个对象，以及新商品的位置、角度、大小和朝向，优先于分析结果。',
      `补充:${supplement}`,
      '',
    );
  }
  lines.push(
    'STRUCTURED_DATA输出(每个字段必须有具体分析值或合理常规值,不得留空):' + JSON.stringify(skeleton),
  );
  return lines.join('\n');
}

/** The pass-1 prompt. */
export const productPassPrompt = (n: number) => `分析以下 ${n} 张商品图，提取商品核心事实。`;

/** The category of an analysis: the normalised one, else the record's `cat`, else `category`. */
export function categoryOf(analysis: Json | null, pageCount: number): string {
  const n = normalizeSetAnalysis(analysis, pageCount);
  const p = obj(analysis?.product);
  return firstText(n?.product.category, p.cat, p.category);
}

/** The pass-2 answer's pages sorted by `i` (missing numbers count as 0), with the pass-1 record. */
export function withFacts(analysis: Json, facts: Json): Json {
  const pages = Array.isArray(analysis.pages)
    ? [...analysis.pages].sort((a, b) => (Number(obj(a).i) || 0) - (Number(obj(b).i) || 0))
    : analysis.pages;
  return { ...analysis, ...(pages !== undefined ? { pages } : {}), product: facts };
}
