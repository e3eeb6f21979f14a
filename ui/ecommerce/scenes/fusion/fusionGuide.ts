// The operating guide of the product fusion page, built from the page's own tables.
import { FUSION_CONTROLS, FUSION_MODES } from './fusionPrompts';

export const FUSION_GUIDE = [
  '智能融图 操作指南',
  '',
  '功能：把商品图融入指定背景、参考风格的新场景或 AI 规划的场景；分析商品并预填 12 项融合参数；批量生成并自动保存到图库，可通过「加载历史」重新打开。',
  '',
  '步骤：',
  '1. 上传 1-8 张商品图',
  '2. 选择业务模式；复用背景和风格参考需要上传背景/参考图（最多 20 张），纯AI场景选择场景主题',
  '3. 选择语言模型，点击「商品融合分析」',
  '4. 按需调整分析分项和融合创作参数',
  '5. 选择绘图模型、比率、尺寸和数量',
  '6. 点击「生成智能融图」，结果到达后自动显示并保存',
  '',
  '业务模式：',
  ...FUSION_MODES.map((m) => `- ${m.label}：${m.description}`),
  '',
  '融合参数：',
  ...FUSION_CONTROLS.map((c) => `- ${c.label}：${c.options.map((o) => o.label).join(' / ')}`),
].join('\n');
