// The drawing step of the detail-set workbench as plain rules: the quick-replace rule, page sizes, the two
// page prompts, the set header with its shared summary, the slot order by page number and the submission of
// one page (`prepareSetPage`).
import type { SubmitTaskInput } from '@core/tasks/unifiedSubmit';
import { fileToPngDataUrl } from '@core/image/imageExif';
import type { PngMetadata } from '@media/fileSystem';
import type { SetSlot } from '@media/galleryNaming';
import { firstText, listText, normalizeSetAnalysis, str, type Json } from './analysis';
import type { DetailSetConfig } from './config';
import { REPLICA_CONSTRAINT, buildCurrentPageAnalysisText, editedPageText } from './texts';

export type PromptMode = 'fast_replace' | 'analyzed_replace' | 'replica';

/** Quick replace: the replace page with a prompt of fewer than 100 code points (empty included). */
export function quickReplaceMode(config: Pick<DetailSetConfig, 'mode'>, prompt: string | null | undefined) {
  return config.mode === 'replace' && Array.from(String(prompt ?? '').trim()).length < 100;
}

/** The prompt mode of a run (or a page) that is not quick replace. */
export const analysedMode = (config: Pick<DetailSetConfig, 'mode'>): PromptMode =>
  config.mode === 'replace' ? 'analyzed_replace' : 'replica';

export const runPromptMode = (config: Pick<DetailSetConfig, 'mode'>, prompt: string): PromptMode =>
  quickReplaceMode(config, prompt) ? 'fast_replace' : analysedMode(config);

const RATIO_SIZES: Readonly<Record<string, readonly [number, number]>> = Object.freeze({
  '1:1': [1024, 1024],
  '16:9': [1920, 1080],
  '9:16': [1080, 1920],
  '4:3': [1024, 768],
  '3:4': [768, 1024],
  '3:2': [1536, 1024],
  '2:3': [1024, 1536],
  '4:5': [1024, 1280],
  '5:4': [1280, 1024],
});

export interface NaturalSize {
  width: number;
  height: number;
}

/** The drawing size of a page and the ratio it is described by. */
export function computeDrawingSize(
  reference: NaturalSize | null | undefined,
  ratio: string,
  resolution: string,
): { width: number; height: number; effectiveRatio: string } {
  const tier = String(resolution || '1k').toUpperCase();
  const k = tier === '4K' ? 4 : tier === '2K' ? 2 : 1;
  if (ratio !== 'auto') {
    const own = Object.prototype.hasOwnProperty.call(RATIO_SIZES, ratio) ? RATIO_SIZES[ratio] : [1024, 1024];
    return { width: own[0] * k, height: own[1] * k, effectiveRatio: ratio };
  }
  const w = Math.max(1, Math.round(reference?.width || 790));
  const h = Math.max(1, Math.round(reference?.height || 1200));
  const long = 1024 * k;
  const raw = w >= h ? [long, Math.round((long * h) / w)] : [Math.round((long * w) / h), long];
  const [width, height] = raw.map((v) => Math.max(256, Math.round(v / 8) * 8));
  return { width, height, effectiveRatio: `auto(${w}:${h})` };
}

/** Slots by the number of their position id's digits when either has one, else by id. */
const collator = new Intl.Collator('zh-CN', { numeric: true });
export function compareByPageDigits(a: SetSlot, b: SetSlot): number {
  const da = String(a.positionId ?? '').replace(/\D/g, '');
  const db = String(b.positionId ?? '').replace(/\D/g, '');
  if (da || db) return (Number(da) || 0) - (Number(db) || 0);
  return collator.compare(String(a.positionId ?? ''), String(b.positionId ?? ''));
}

export const pageNumberOf = (positionId: string) => {
  const m = /^page-(\d+)$/.exec(positionId);
  return m && Number(m[1]) > 0 ? Number(m[1]) : 1;
};

const ratioTextOf = (size: NaturalSize | null | undefined) =>
  size && size.width > 0 && size.height > 0
    ? `${size.width}:${size.height}`
    : '未读取到当前页参考图尺寸，使用默认详情页竖图比例';

// Page prompts.
export function buildSetPagePrompt(input: {
  config: Pick<DetailSetConfig, 'mode'>;
  analysis: unknown;
  pageNo: number;
  pageCount: number;
  productCount: number;
  ratioText: string;
}): string {
  const { config, analysis, pageNo: n, pageCount: t, productCount: c } = input;
  const edited = editedPageText(analysis, n, t);
  const instruction = edited || buildCurrentPageAnalysisText(analysis, n, t, c, config.mode);
  const uses = ['第1张=商品图（新商品唯一事实真源）'];
  if (c > 1) uses.push(`第2至第${c}张=商品补充细节`);
  uses.push(
    config.mode === 'replace'
      ? '最后一张=目标详情图（当前页模板主画布，背景/场景/版式以此为基础）'
      : '参考详情页不直接传入绘图，其绘制内容已由上方分析结果输出',
  );
  return [
    '你是一名电商视觉生成执行专家。',
    '',
    `本次只生成第 ${n}/${t} 张详情页，不要生成拼图，不要生成多页长图。`,
    '',
    '【当前页绘图指令（图片分析结果）】',
    '以下内容是分析阶段针对当前页输出的唯一业务依据，是本页绘制内容的核心。请严格按其中记录的商品、模板、版式、场景、文案槽位、替换边界信息执行，不要自行追加分析阶段规则或重新推导。',
    instruction,
    '',
    '【参考图用途（按输入顺序）】',
    uses.join('；') + '。',
    '',
    '新商品体量须匹配实际使用环境：整体等比例缩放（长宽比/部件结构不变），体量与场景参照物协调（如床头柜不应明显高于床体、台面小件不应大于承载台面）。',
    '',
    `当前页比例参考：${input.ratioText}；尺寸以页面尺寸设置为准。`,
    '',
    '输出一张完整、自然、可直接用于电商详情页的图片。',
  ].join('\n');
}

export function buildQuickReplacePrompt(input: {
  pageNo: number;
  pageCount: number;
  productCount: number;
  ratioText: string;
}): string {
  const { pageNo: n, pageCount: t, productCount: c } = input;
  const detail =
    c === 2
      ? '- 第2张=商品补充细节：仅用于理解商品，不作为背景或版式来源。'
      : c > 2
        ? `- 第2至第${c}张=商品补充细节：仅用于理解商品，不作为背景或版式来源。`
        : '';
  return [
    '你是一名电商视觉总监、商业摄影师和广告合成专家。执行详情页商品替换，不是重新设计页面。',
    '',
    `本次只生成第 ${n}/${t} 张详情页，不要生成拼图，不要生成多页长图。`,
    '',
    '【参考图用途（按输入顺序）】',
    '- 第1张=商品图：新商品唯一事实真源，商品外观/材质/比例/结构/细节以此为准，禁止改变商品本身。',
    detail,
    '- 最后一张=目标详情图（当前页模板）：主画布，背景/场景/构图/版式/文字位置和光影以此为基础。',
    '',
    '【执行】',
    '- 将新商品自然放置在模板原商品的位置，让整页看起来就是为新商品拍摄的。',
    '- 除旧商品、旧包装和旧商品特写外，模板的背景、场景、道具、墙面、台面、材质、构图、模块、信息区、装饰、图标、边框、分隔线、光影、透视和节奏全部保留。',
    '- 覆盖或重建旧商品区域，匹配位置、角度、透视、景深、接触关系、主光、阴影和反射；新商品在模板空间中整体等比例缩放。',
    '- 结构、颜色、材质、Logo 与标签、图案和关键部件与第1张一致；不得悬浮、穿插、变形、残留旧商品重影或出现抠图感。',
    '- 体量匹配真实使用环境：床头柜不应明显高于床体，台面小件不应大于承载台面。',
    '- 快速替换模式不做文案分析：保持模板中文字内容、文字布局、字体风格、字号、颜色和排版位置，不主动新增、翻译、改写、删除或重排文字。',
    `- 当前尺寸策略来自页面尺寸面板；若选择 auto，则按当前页模板详情图比率生成。参考比率：${input.ratioText}。`,
    '',
    '最终生成一张完整、真实、高级、可直接用于电商详情页的新图片。',
  ].join('\n');
}

/** The seller's short text as a supplement of quick replace (one line; nothing when empty). */
export const quickSupplementLine = (prompt: string) => {
  const t = String(prompt ?? '').trim();
  return t ? `\n\n【用户补充要求】${t.replace(/\s+/g, ' ')}` : '';
};

// The set header.
export function sharedSummary(analysis: unknown, pageCount: number): string {
  const n = normalizeSetAnalysis(analysis, pageCount);
  if (!n) return '';
  const raw = (analysis ?? {}) as Json;
  const vd = (raw.visual_dna ?? {}) as Json;
  const ld = (raw.layout_dna ?? {}) as Json;
  const p = n.product;
  const lines: Array<[string, string]> = [
    [
      '商品摘要：',
      [p.category, p.appearance, p.material, listText(p.selling_points)].filter(Boolean).join('；'),
    ],
    ['设计风格：', n.style.design ? n.style.design + REPLICA_CONSTRAINT : ''],
    ['品牌气质：', str(vd.brand_tone)],
    ['参考页色彩系统（仅供设计方向，不可覆盖商品固有色）：', n.style.color],
    [
      '光影：',
      n.style.lighting ||
        [vd.lighting_style, vd.shadow_style, vd.contrast_level].map(str).filter(Boolean).join('，'),
    ],
    ['背景/质感：', n.style.background],
    ['版式节奏：', [str(ld.composition_style), n.style.density].filter(Boolean).join('，')],
  ];
  return lines
    .filter(([, v]) => v)
    .map(([l, v]) => l + v)
    .join('\n');
}

/** An image reference entry of the set header (no data address is written). */
export function imageEntry(role: 'product' | 'reference', index: number, url: string) {
  if (url.startsWith('data:'))
    return {
      role,
      index,
      type: 'data-url-upload',
      url: '',
      embedded: true,
      note: '用户本地上传图片，未在元数据中写入base64内容',
    };
  return { role, index, type: url.startsWith('blob:') ? 'blob-upload' : 'url', url, embedded: false };
}

export interface DetailRunSettings {
  config: DetailSetConfig;
  storeName: string;
  productImages: string[];
  referenceImages: string[];
  referenceSizes: Array<NaturalSize | null>;
  analysis: Json | null;
  prompt: string;
  aspectRatio: string;
  resolution: string;
  outputLanguage: string;
  fontStrategy: string;
  drawingModel: string;
  languageModel: string;
}

export function buildSetHeader(s: DetailRunSettings, mode: PromptMode): Record<string, unknown> {
  const fast = mode === 'fast_replace';
  const products = s.productImages.map((u, i) => imageEntry('product', i + 1, u));
  const references = s.referenceImages.map((u, i) => imageEntry('reference', i + 1, u));
  return {
    storeName: s.storeName,
    promptMode: mode,
    ...(fast ? {} : { outputLanguage: s.outputLanguage, fontStrategy: s.fontStrategy }),
    aspectRatio: s.aspectRatio,
    resolution: s.resolution,
    selectedDrawingModel: s.drawingModel,
    selectedLanguageModel: s.languageModel,
    taskType: s.config.saveTaskType,
    productImageCount: s.productImages.length,
    referenceImageCount: s.referenceImages.length,
    productImages: products,
    referenceImages: references,
    sourceImages: [...products, ...references],
    ...(fast
      ? {}
      : {
          analysisSummary: {
            shared: sharedSummary(s.analysis, s.referenceImages.length),
            pageCount: s.referenceImages.length,
          },
        }),
    params: fast
      ? {
          aspectRatio: s.aspectRatio,
          resolution: s.resolution,
          drawingModel: s.drawingModel,
          languageModel: s.languageModel,
          promptMode: 'fast_replace',
        }
      : {
          outputLanguage: s.outputLanguage,
          fontStrategy: s.fontStrategy,
          aspectRatio: s.aspectRatio,
          resolution: s.resolution,
          drawingModel: s.drawingModel,
          languageModel: s.languageModel,
          promptMode: mode,
        },
  };
}

export function buildPageMetadata(
  s: DetailRunSettings,
  ctx: { positionId: string; positionLabel: string; groupId: string; prompt: string; promptMode: PromptMode },
): PngMetadata {
  return {
    prompt: ctx.prompt,
    model: s.drawingModel,
    ratio: s.aspectRatio,
    resolution: s.resolution,
    taskType: s.config.saveTaskType,
    position_id: ctx.positionId,
    position_label: ctx.positionLabel,
    group_id: ctx.groupId,
    promptMode: ctx.promptMode,
    ...(ctx.promptMode === 'fast_replace'
      ? {}
      : { outputLanguage: s.outputLanguage, fontStrategy: s.fontStrategy }),
  } as PngMetadata;
}

// One page's submission.
/** Blob and loopback pictures as PNG data addresses (longest edge 2048); others, and failures, unchanged. */
export async function sendableImage(url: string): Promise<string> {
  if (!/^(blob:|http:\/\/127\.0\.0\.1|http:\/\/localhost)/.test(url)) return url;
  try {
    return await fileToPngDataUrl(await (await fetch(url)).blob(), 2048);
  } catch {
    return url;
  }
}

export interface PreparedPage {
  input: SubmitTaskInput;
  prompt: string;
  quick: boolean;
  promptMode: PromptMode;
  pageNo: number;
  currentReference?: string;
  images: string[];
  referenceSize: NaturalSize | null;
}

/**
 * The submission of one page: the product pictures (and on the replace page the current template after
 * them), the page prompt (given, quick replace or analysed), the size and the task's extra fields.
 */
export async function prepareSetPage(
  s: DetailRunSettings,
  position: { positionId: string; positionLabel: string; currentPromptMode?: string },
  givenPrompt?: string,
  convert: (url: string) => Promise<string> = sendableImage,
): Promise<PreparedPage> {
  const { config } = s;
  const pageNo = pageNumberOf(position.positionId);
  const total = s.referenceImages.length;
  const images = await Promise.all(s.productImages.map(convert));
  const reference = s.referenceImages[pageNo - 1];
  let templateIndex: number | undefined;
  if (config.includeCurrentReferenceInDrawing && reference) {
    images.push(await convert(reference));
    templateIndex = images.length;
  }
  const size = s.referenceSizes[pageNo - 1] ?? null;
  const ratioText = ratioTextOf(size);
  const quick =
    config.mode === 'replace' &&
    (position.currentPromptMode === 'fast_replace' || (!givenPrompt && quickReplaceMode(config, s.prompt)));
  const promptMode: PromptMode = quick ? 'fast_replace' : analysedMode(config);
  const base = { pageNo, pageCount: total, productCount: s.productImages.length, ratioText };
  const prompt = givenPrompt
    ? givenPrompt
    : quick
      ? buildQuickReplacePrompt(base) + quickSupplementLine(s.prompt)
      : buildSetPagePrompt({ ...base, config, analysis: s.analysis });
  const drawing = computeDrawingSize(size, s.aspectRatio, s.resolution);
  const mode = config.mode;
  const extra: Record<string, unknown> = {
    ...(templateIndex ? { template_image_index: templateIndex } : {}),
    aspect_ratio: s.aspectRatio === 'auto' ? 'auto' : s.aspectRatio,
    negative_prompt: '',
    position_id: position.positionId,
    position_label: position.positionLabel,
    task_source: config.taskSource,
    [`${mode}_page_index`]: pageNo,
    [`${mode}_total_pages`]: total,
    reference_ratio: drawing.effectiveRatio,
    ...(quick
      ? { prompt_mode: 'fast_replace' }
      : { output_language: s.outputLanguage, prompt_mode: promptMode }),
  };
  return {
    input: {
      taskType: config.taskSource,
      prompt,
      ...(s.drawingModel ? { model: s.drawingModel } : {}),
      width: drawing.width,
      height: drawing.height,
      ...(images.length ? { images } : {}),
      extra,
    },
    prompt,
    quick,
    promptMode,
    pageNo,
    currentReference: reference,
    images,
    referenceSize: size,
  };
}

/** The label of a position: the page label given, else "第<n>页". */
export const labelOr = (label: string | undefined, n: number) => firstText(label) || `第${n}页`;
