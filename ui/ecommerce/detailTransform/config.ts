// The two configurations of the detail-set workbench: the replica page rebuilds good reference detail pages
// for the seller's own product (the references reach only the analysis), the replace page keeps the
// seller's own templates and swaps the product (the current template goes with every drawing).
import { REPLACE_SYSTEM_PROMPT, REPLICA_SYSTEM_PROMPT, type DetailSetMode } from './analysis';

export type { DetailSetMode };

export interface DetailSetConfig {
  mode: DetailSetMode;
  title: string;
  route: string;
  galleryDir: string;
  galleryPath: string;
  sessionTaskKey: string;
  sessionParamKey: string;
  taskSource: string;
  saveTaskType: string;
  groupPrefix: string;
  setTitle: string;
  analysisButtonText: string;
  generateButtonText: string;
  resultTitle: string;
  referenceLabel: string;
  referenceAddedMessage: string;
  promptPlaceholder: string;
  analyzeRequiredMessage: string;
  analyzeSuccessVerb: string;
  analysisSystemPrompt: string;
  includeCurrentReferenceInDrawing: boolean;
}

export const replicaConfig: DetailSetConfig = Object.freeze({
  mode: 'replica',
  title: '详情页-复刻',
  route: '/ecommerce/detail-replica',
  galleryDir: 'xiangqingye-fuke',
  galleryPath: 'gallery/xiangqingye-fuke',
  sessionTaskKey: 'detailReplica:tasks',
  sessionParamKey: 'detailReplica:params',
  taskSource: 'detail_replica',
  saveTaskType: 'detail_page_replica',
  groupPrefix: 'repl',
  setTitle: '复刻-详情页',
  analysisButtonText: '复刻分析',
  generateButtonText: '生成复刻详情页',
  resultTitle: '复刻详情页方案',
  referenceLabel: '参考详情页',
  referenceAddedMessage: '已添加到参考详情页',
  promptPlaceholder: '先点击「复刻分析」，分析结果会显示在这里；也可以补充要求后再分析。',
  analyzeRequiredMessage: '请先执行复刻分析',
  analyzeSuccessVerb: '复刻分析',
  analysisSystemPrompt: REPLICA_SYSTEM_PROMPT,
  includeCurrentReferenceInDrawing: false,
} as const);

export const replaceConfig: DetailSetConfig = Object.freeze({
  mode: 'replace',
  title: '详情页-替换',
  route: '/ecommerce/detail-replace',
  galleryDir: 'xiangqingye-tihuan',
  galleryPath: 'gallery/xiangqingye-tihuan',
  sessionTaskKey: 'detailReplace:tasks',
  sessionParamKey: 'detailReplace:params',
  taskSource: 'detail_replace',
  saveTaskType: 'detail_page_replace',
  groupPrefix: 'replace',
  setTitle: '替换-详情页',
  analysisButtonText: '图片分析',
  generateButtonText: '生成替换详情页',
  resultTitle: '替换详情页方案',
  referenceLabel: '自有详情页模板',
  referenceAddedMessage: '已添加到自有详情页模板',
  promptPlaceholder:
    '留空：极速替换，仅替换商品并保留原详情页文案和版式；少量文字（<100字）：作为极速替换补充要求；长提示词/分析结果：进入分析生成模式，可改文案并受语言控制。',
  analyzeRequiredMessage: '请先执行图片分析，或清空/输入少量补充要求后使用极速替换',
  analyzeSuccessVerb: '图片分析',
  analysisSystemPrompt: REPLACE_SYSTEM_PROMPT,
  includeCurrentReferenceInDrawing: true,
} as const);

/** The help guide of a page, in the light markup the help dialog renders. */
export function buildGuide(config: DetailSetConfig): string {
  const { title, analysisButtonText: analyse, generateButtonText: generate } = config;
  return [
    `# ${title} 操作指南`,
    '',
    '## 功能说明',
    `- 第一步：上传商品图与详情页，点击「${analyse}」，先读取商品事实，再逐页拆解详情页。`,
    `- 第二步：检查或修改每页的提示词，点击「${generate}」，每张详情页生成一张新图。`,
    '',
    '## 模式区别',
    '- 复刻模式：参考优秀详情页的版式与视觉，为自己的商品重新创作，不复制原文案与素材。',
    '- 替换模式：保留自有模板的背景、版式和文字区，只替换商品（分析后也重写文案）。',
    '',
    '## 快速替换（忽略分析）',
    '- 替换模式下提示词少于 100 字时跳过分析直接生成，保留模板原文字；少量文字作为补充要求。',
    '',
    '## 商品图规范',
    '- 最多 8 张，第一张为商品主图，其余为细节补充。',
    '',
    '## 参考详情页规范',
    '- 替换模式上传自有模板，复刻模式上传优秀范例；最多 20 张，建议 3 到 8 张；上传顺序就是页面顺序。',
    '',
    '## 生成设置',
    '- 比率、尺寸、输出语言和字体策略；比率选 auto 时按每页参考图的比例生成。',
    '',
    '## 保存与加载',
    '- 每张结果自动保存到作品库的套图目录并登记套图文件；「加载历史套图」可重新打开。',
    '',
    '## 常见问题',
    '**Q: 为什么有的页显示“提交确认中”？',
    '- 提交回执丢失，正在与后端核对，请勿重试，核对完成后自动显示。',
    '**Q: 分析返回的页数少于详情页怎么办？',
    '- 缺失页使用摘要兜底，建议重新分析。',
    '**Q: 局部重绘后的图会登记到套图吗？',
    '- 会，只要保存在套图所在目录。',
    '**Q: 生成失败怎么办？',
    '- 点击卡片上的「重试」，或在右键菜单中编辑提示词后重绘。',
  ].join('\n');
}
