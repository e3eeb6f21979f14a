// The operating guide of the buyer-show page, built from the page's own tables.
import { CHOICE_TABLES, type BuyerShowChoices } from './buyerShowPrompts';

const LABELS: Array<[keyof BuyerShowChoices, string]> = [
  ['buyerRole', '身份'],
  ['age', '年龄'],
  ['gender', '性别'],
  ['region', '地区'],
  ['scene', '场景'],
  ['shooting', '方式'],
  ['shot', '镜头'],
  ['emotion', '情绪'],
  ['platform', '平台'],
  ['realism', '真实'],
  ['referenceIntent', '用途'],
];

export const BUYER_SHOW_GUIDE = [
  '买家秀 操作指南',
  '',
  '功能：生成像真实买家拍摄的晒单、开箱、使用和种草照片，而不是广告图；每张图单独提交，完成后自动保存到功能图「买家秀」。',
  '',
  '步骤：',
  '1. 上传 1-4 张商品图，可选上传最多 4 张人物/场景/风格参考图',
  '2. 可点击「分析商品」自动填入商品分析，也可手动填写',
  '3. 选择买家、拍摄、平台和参考设置，填写补充要求',
  '4. 选择绘图模型、比例、尺寸和数量，点击「生成买家秀」',
  '',
  '参数：',
  ...LABELS.map(([key, label]) => `- ${label}：${CHOICE_TABLES[key].map((r) => r.label).join(' / ')}`),
].join('\n');
