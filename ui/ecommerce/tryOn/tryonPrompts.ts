// The try-on drawing prompt: the page's state it reads, the seller's prompt box wrapped in the rules of how
// the drawing consumes it, and the prompt of one picture with its scene, cast and locks.
import { sceneFromPrompt, strategySection } from './tryonAnalysisReading';
import { castText } from './tryonCast';
import type { TryonState } from './tryonState';
import {
  MAIN_PERSON_OPTIONS,
  TRYON_CONTROL_OPTIONS,
  displayLabel,
  displayText,
  libraryScene,
  optionLabel,
} from './tryonTexts';

export type PairingMode = 'standard' | 'multi_product' | 'paired';
export type ModelSource = 'uploaded' | 'none' | 'ai_reference';

/** What a drawing prompt reads of the page. */
export type TryonPromptState = Pick<
  TryonState,
  | 'productType'
  | 'prompt'
  | 'mode'
  | 'modelSource'
  | 'multiSceneMode'
  | 'multiSubject'
  | 'reuseScene'
  | 'reusePose'
  | 'pairingMode'
  | 'sceneCount'
  | 'gender'
  | 'age'
  | 'body'
  | 'region'
  | 'background'
  | 'shot'
>;

export interface TryonPromptContext {
  state: TryonPromptState;
  /** The product photos, or the scanned files in folder mode. */
  productCount: number;
  folderMode?: boolean;
}

const OLD_LAYOUT_BLOCK =
  /【图片顺序说明】[\s\S]*?图1是模特图[\s\S]*?模型只按顺序理解图片语义，请严格遵循上述顺序识别各图角色。/g;

/** The prompt box without the lines of an older layout. */
export function cleanPromptBox(prompt: string): string {
  return (prompt ?? '')
    .replace(OLD_LAYOUT_BLOCK, '')
    .split('\n')
    .filter((l) => !l.startsWith('图片顺序：图1=模特图') && !l.startsWith('当前处理：以图1（模特图'))
    .join('\n')
    .trim();
}

function withoutStrategySection(prompt: string): string {
  const start = prompt.indexOf('【创意情景策略】');
  if (start < 0) return prompt;
  const section = strategySection(prompt);
  return (prompt.slice(0, start) + prompt.slice(start + '【创意情景策略】'.length + section.length))
    .replace(/\n{3,}/g, '\n\n')
    .trim();
}

/** The seller's prompt wrapped in the rules of how the drawing must consume it; empty for an empty prompt. */
export function wrapUserPrompt(prompt: string, modelSource: string): string {
  if (!prompt.trim()) return '';
  const out = ['【用户可编辑提示词消费规则】'];
  if (modelSource === 'ai_reference') {
    out.push(
      '当前是参考模特：绘图阶段不会提交模特图像素，必须把用户可见提示词中的【模特特征】和【参考模特】作为生成新模特的唯一人物依据；商品仍以商品图为唯一真实来源。',
    );
  } else if (modelSource === 'uploaded') {
    out.push(
      '当前是复用模特：绘图阶段会提交模特图，必须执行全部分析字段，商品事实优先；模特图只用于人物与姿态，绝不沿用模特图中的服装。',
    );
  }
  out.push(
    '下列字段必须落实到画面中，不得只作参考。',
    '【商品外观保真（最高优先级 · 绝对硬约束）】商品外观以商品图为准，结构、颜色、材质、Logo 与五金不得改变。',
    '【无缝融合硬约束 — 服装/鞋/包/配饰替换时必须消除接缝暗边】\n1. 不得出现暗色描边、光晕、硬边、白边或贴纸感接缝；\n2. 皮肤上的光影与环境一致；\n3. 残留的服装接缝自然融合；\n4. 领口、袖口、下摆、肩带与鞋带随身体自然变形。',
    '【质量边界】商品是清晰主体，无文字、无促销标签、无 AI 滤镜感。',
    '【比例硬约束】人物 165-175 cm，商品保持真实尺寸。',
    '【用户可见提示词】\n' + withoutStrategySection(prompt.trim()),
  );
  return out.join('\n');
}

const REUSE_SCENE_AND_POSE =
  '【复用场景 + 复用姿态（默认启用 · 仅复用姿态模式 · 绝对硬约束 · 优先级低于商品保真/人物一致性）】完整保留模特图场景，包括路人、招牌与任何文字；保持完全相同的姿态；商品无缝融合；模特身上与商品不同类的物品全部保留；去除贴纸、水印、签名与 AI 标记；商品保真与人物一致性仍然优先；不得添加促销、虚假认证或版权声明。';
const REUSE_SCENE =
  '【复用场景开关（默认启用 · 绝对硬约束 · 优先级低于商品保真/人物一致性）】完整保留模特图场景，包括路人、招牌与任何文字；姿态可按商品重新设计；商品无缝融合；模特身上与商品不同类的物品全部保留；去除贴纸、水印、签名与 AI 标记；不得添加促销、虚假认证或版权声明。';
const SCENE_RESTORE =
  '【参考图场景还原（绝对硬约束 · 与参考图同源时启用）】参考图的意图是场景时，还原其场景；商品与人物身份按各自规则执行。';

const GENERATION_LOCKED_BOTH =
  '场景与姿态均锁定：保留每一个场景元素与完全相同的姿态；只替换模特身上与商品同类的物品，其它物品全部保留；只去除贴纸、水印和签名。';
const GENERATION_LOCKED_SCENE =
  '场景锁定：保留场景；只替换与商品同类的物品，其它配饰保留；姿态可按商品重新设计。';
const GENERATION_FREE =
  '场景不锁定：复用人物身份与场景的视觉风格，可加入贴合商品的故事道具；禁止英文、促销与品牌文字，禁止沿用模特自带的服装配饰，禁止照搬模特图的裁切与构图；重建完整全身。';

/**
 * The drawing prompt of one picture: model index e, scene n of s, optional product index l (a single-product
 * picture in multi-product and paired modes).
 */
export function buildTryonPrompt(ctx: TryonPromptContext, e: number, n = 0, s?: number, l?: number): string {
  const st = ctx.state;
  const count = s ?? st.sceneCount;
  const i = ctx.productCount;
  const multi = st.pairingMode === 'multi_product';
  const paired = st.pairingMode === 'paired';
  const single = (multi || paired) && l !== undefined;
  const h = single ? 1 : i;
  const g = h + 1;
  const pos = (l ?? 0) + 1;
  const m = h === 1 ? '图1（商品图第 ' + pos + ' 张）' : '图1-' + i;
  const label = displayLabel(st.productType);
  const reused = st.modelSource === 'uploaded';
  const reference = st.modelSource === 'ai_reference';
  const group = st.multiSceneMode !== 'single';
  const locked = st.reuseScene;

  const planned = sceneFromPrompt(st.prompt, n);
  const sceneText = planned || libraryScene(st.productType, n);
  const kind = planned ? '图片分析定制情景' : '默认创意情景';
  const J = single
    ? '一个独立商品（商品图第 ' + pos + ' 张，就是本图唯一要展示的商品，不是其它商品的角度图）'
    : '同一商品的多角度/细节参考，是唯一商品/服装来源';

  const block: string[] = [];
  if (reused) {
    block.push(
      '图片顺序：' +
        m +
        '=商品图（' +
        J +
        '），图' +
        g +
        '=模特参考图（只提供五官/发型/肤色/体态/表情/气质，不提供目标服装）。',
    );
  } else if (reference) {
    block.push(
      '图片顺序：' +
        m +
        '=商品图（' +
        J +
        '）。模特图不会提交给绘图模型；人物仅依据图片分析结果中的【模特特征/参考模特】文字生成。',
    );
  } else {
    block.push(
      '图片顺序：' + m + '=商品图（' + J + '）。不提供模特图，人物由 AI 根据展示方式和高级选项生成。',
    );
  }
  if (single && multi) {
    block.push(
      '【多商品模式 · 本图硬约束】本图只展示商品 ' +
        pos +
        '（' +
        m +
        '），由同一位贯穿全批次的同一模特穿戴/使用；画面中不得出现本批次的其它商品。该模特的五官/发型/肤色/体态/气质必须与本批次其它商品图保持为同一个人。',
    );
  } else if (single && paired) {
    block.push(
      '【配对模式 · 本图硬约束】本图是商品 ' +
        pos +
        ' 与模特 ' +
        (e + 1) +
        ' 的专属配对，只用这一张商品图和这一张模特图，不得串用其它商品或其它模特。',
    );
  }
  block.push('展示方式：' + label + '。');
  if (single && (locked || ctx.folderMode)) {
    block.push('本图严格沿用所选模特与场景，只更换为本图对应的商品。');
  } else {
    block.push(
      kind +
        '：第 ' +
        (n + 1) +
        '/' +
        count +
        ' 个，' +
        sceneText +
        '\n同一模特图的多个情景必须在场景、人物动作、镜头语言、光影氛围或商品互动方式上形成明显差异；不要重复同一背景或同一姿势。',
    );
  }
  if (st.mode === 'feature_generation') {
    block.push(
      '生成方式：参考模特。绘图时不直接提交模特图像素；只参考上传模特图/图片分析中的五官相貌、发型、肤色、体态倾向和气质特征，创建相似类型的新商业模特。',
    );
  } else {
    block.push(
      '生成方式：复用模特。绘图时商品图在前、模特图在后；商品图是唯一服装来源，模特图只作为人物视觉参考，复用该模特的五官相貌、发型、肤色、气质和体态特征；' +
        (locked && st.reusePose
          ? GENERATION_LOCKED_BOTH
          : locked
            ? GENERATION_LOCKED_SCENE
            : GENERATION_FREE),
    );
  }
  if (st.modelSource === 'none') {
    block.push(
      '【人物来源：不提供（AI 自动生成）】绘图模型按展示方式与高级选项自行创建人物；多人模式由模式决定人数、年龄与关系。',
    );
  } else if (reference) {
    block.push(
      '【人物来源：参考模特】只依据分析出的人物特征创建相似的新模特；人数、年龄与性别可按多人模式调整。',
    );
  }
  if (group && st.multiSubject !== 'first') {
    block.push(
      '主展示对象：' +
        optionLabel(MAIN_PERSON_OPTIONS, st.multiSubject) +
        '。商品应清晰出现在主展示对象身上/手上/身边。',
    );
  }
  block.push(castText(st.multiSceneMode, st.multiSubject));
  if (!group) {
    if (st.gender !== 'ignore')
      block.push('模特性别：' + optionLabel(TRYON_CONTROL_OPTIONS.gender, st.gender) + '。');
    if (st.age !== 'ignore') block.push('模特年龄：' + optionLabel(TRYON_CONTROL_OPTIONS.age, st.age) + '。');
    if (st.body !== 'ignore')
      block.push('模特身材：' + optionLabel(TRYON_CONTROL_OPTIONS.body, st.body) + '。');
  }
  if (st.region !== 'ignore')
    block.push(
      '人物外貌倾向：' +
        optionLabel(TRYON_CONTROL_OPTIONS.region, st.region) +
        '；影响人物肤色、五官、发色和整体气质倾向，不代表背景地区。',
    );
  if (st.background !== 'ignore')
    block.push(
      '场景环境：' +
        optionLabel(TRYON_CONTROL_OPTIONS.background, st.background) +
        '；多人模式下必须保持真实生活互动，不做拥挤合影式摆拍。',
    );
  if (st.shot !== 'ignore')
    block.push(
      '构图镜头：' +
        optionLabel(TRYON_CONTROL_OPTIONS.shot, st.shot) +
        '；多人模式下即使是特写，也要保留人物关系线索和共享空间。',
    );
  block.push(
    '保真等级：高保真。商品外观硬保真（绝对硬约束）：商品外观（结构/造型/材质/颜色色相明度饱和度/Logo字体字形大小位置/纹理方向与密度/五金位置与形状）必须与商品图保持像素级一致，不许改变、新增、删减、变形、换色、偏移。',
  );
  const W = group
    ? '主展示对象'
    : reused
      ? '图' + g + '（模特图' + (e + 1) + '）'
      : reference
        ? '参考模特特征生成的新商业模特'
        : 'AI 自动生成的人物';
  const Q = single ? '1 个独立商品' : i + '张商品图，同一商品多角度';
  const STRATEGY = '按所选视觉策略执行，商品始终是清晰主体，人物动作自然真实。';
  if (st.productType === 'clothing') {
    block.push(
      '当前处理：把' +
        m +
        '（' +
        Q +
        '）的服装真实穿到画面中' +
        W +
        '的人物身上；只替换同类服装，其它服装与配饰保持。' +
        STRATEGY,
    );
  } else {
    block.push(
      '当前处理：把' +
        m +
        '（' +
        Q +
        '）的商品按"' +
        label +
        '"方式自然展示到画面中' +
        W +
        '/场景中；' +
        STRATEGY +
        (st.productType === 'auto'
          ? '先判断商品品类并选择对应互动：服装穿在身上，鞋子穿在脚上，包袋提或背，家居商品坐或使用，配饰佩戴，美妆与食品取用，精品陈列。'
          : ''),
    );
  }
  const picture = block.filter((x) => x.trim() !== '').join('\n');

  const reuseBlock =
    reused || reference
      ? locked && st.reusePose
        ? REUSE_SCENE_AND_POSE
        : locked
          ? REUSE_SCENE
          : SCENE_RESTORE
      : '';
  return [
    reuseBlock,
    displayText(st.productType),
    wrapUserPrompt(cleanPromptBox(st.prompt), st.modelSource),
    picture,
  ]
    .filter((p) => p.trim() !== '')
    .join('\n\n')
    .trim();
}
