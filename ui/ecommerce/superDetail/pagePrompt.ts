// The drawing prompt of one super detail direction: its brief, the brand DNA, the form's choices, fonts and
// the fidelity rules.
import { type FontSettings, buildFontPrompt } from '@kit/controls/fontPrompt';
import type { SuperDetailAnalysis } from './analysis';
import { type SuperDetailParams, directionOf, languageLabel } from './params';
import { renderDirectionBrief } from './briefText';

export interface PagePromptInput {
  editableText: string;
  analysis: SuperDetailAnalysis | null;
  directionKey: string;
  form: SuperDetailParams;
  font: FontSettings;
  productImageCount: number;
  brandImageCount: number;
  productFidelityText: string;
  textFidelityBlock?: string;
  textFidelityRule?: string;
}

const BRAND_SCENE_BLOCK =
  '【参考图场景还原（绝对硬约束 · 与参考图同源时启用）】本次输入含品牌/场景参考图，其场景环境/空间层次/光线氛围/构图景别/色彩倾向/材质表现必须按参考图还原保持；不得更换为无关场景、棚拍、广告大片或与参考图无关的光线方向；仅商品外观（按下方「商品执行约束」绝对硬约束）与品牌文字/Logo/包装细节（按上方 referenceRule）允许分别独立执行。';

/** The drawing prompt of one direction. */
export function buildSuperPagePrompt(p: PagePromptInput): string {
  const d = directionOf(p.directionKey);
  const label = d?.uiLabel || d?.analysisKey || p.directionKey;
  const brief = p.analysis?.directions?.[p.directionKey];
  const n = p.analysis?.brandDNA;
  const f = p.form;
  const g = languageLabel(f.language);
  const b = p.brandImageCount;
  const out: string[] = [];
  if (b > 0) out.push(BRAND_SCENE_BLOCK + '\n');
  out.push('你是一名世界级电商详情页视觉设计师。本次只生成当前方向的一张详情页图片，不输出提示词文档。\n\n');
  out.push(`【当前方向】${label}（${p.directionKey}）\n`);
  out.push('【方向执行要求】只生成当前方向的一张图，只表达当前方向的一个核心信息，不加入其它方向内容。\n');
  out.push('【当前方向消费信息】\n' + renderDirectionBrief(brief) + '\n');
  out.push(
    '【用户可编辑的当前方向信息】\n' + (p.editableText.trim() || '严格依据商品图和当前方向执行。') + '\n',
  );
  if (p.textFidelityBlock) out.push('\n' + p.textFidelityBlock + '\n');
  out.push(
    '【商品执行约束】第1张输入图是当前商品主体参考；保持商品结构、颜色、材质纹理、Logo、标签及商品原有文字不变，其它输入图只按声明角色使用。\n',
  );
  out.push(
    (b > 0
      ? `商品图在前，后续${b}张为品牌参考图；品牌图只提供灯光、色彩、构图、字体/版式气质和材质表现参考，不复制其中其它商品、Logo、文字或包装。`
      : '当前没有品牌参考图，只依据商品和当前方向信息原创设计。') + '\n\n',
  );
  const avoid = n && n.avoid.length ? n.avoid.join('；') : '';
  out.push(
    [
      '【品牌DNA】',
      '灯光：' + (n?.lighting || f.brandDNA || '按商品和方向推导'),
      '色彩：' + (n?.color || f.style),
      '字体/版式：' + (n?.typography || '现代电商可读排版'),
      '构图：' + (n?.composition || f.lens),
      '高级感线索：' + (n?.premiumCues || f.mainGoal),
      '版式母题：' + (n?.layoutMotifs || '清晰层级、强视觉焦点'),
      '情绪氛围：' + (n?.emotion || f.style),
      '避让：' + (avoid || '不复制参考图品牌文字、不虚构认证、不输出无依据承诺'),
    ].join('\n') + '\n\n',
  );
  out.push(
    [
      '【用户参数】',
      '平台：' + f.platform,
      '目标人群：' + f.audience,
      '商品类型：' + f.productType,
      '风格：' + f.style,
      '镜头：' + f.lens,
      '灯光：' + f.lighting,
      '主转化目标：' + f.mainGoal,
      '辅助目标：' + f.subGoals.join('、'),
      `商业化强度：${f.promotion}/100；细节密度：${f.density}/100；信息密度：${f.infoDensity}/100`,
      '语言：' + g,
    ].join('\n') + '\n\n',
  );
  const font = buildFontPrompt(p.font);
  if (font) out.push('【字体方案】\n' + font + '\n');
  out.push(
    '【最终图像要求】围绕当前方向和目标输出一张完整的详情页图片，只传达一个核心信息；可以有少量短标题或标签，但不得出现分析内容、提示词说明、章节标题、编号列表或大段营销文案；' +
      `新增文案必须使用${g}；商品图上的原有文字、Logo、标签必须原样保留。` +
      '画面达到商业摄影品质，构图、光线、色彩与排版都服务于当前方向。' +
      p.productFidelityText,
  );
  if (p.textFidelityRule) out.push('\n（商品文字保真）' + p.textFidelityRule);
  return out.join('');
}
