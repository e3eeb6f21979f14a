// The super detail page's prompt templates: the drawer's custom variants and active choices in local storage, the colour fallbacks, the multi-dimension composite "drawer_active" and
// the page's list of analysis templates.
import { localStore, sessionStore } from '@core/session/storage';
import { getAllTemplates, getCustomTemplates, type FeatureTemplate } from '@kit/drawing/templateStore';
import { DRAWER_PROMPT_KEY, SESSION_TEMPLATE_KEY, TEMPLATE_ID_KEY } from './params';

export interface TemplateFunction {
  functionKey: string;
  functionName: string;
}
export interface TemplateOption {
  optionKey: string;
  optionName: string;
}
export interface DetailPromptTemplate {
  id: number;
  templateKey: string;
  templateName: string;
  prompt: string;
  negativePrompt: string;
  description: string;
  optionKey: string;
  isDefault: boolean;
  isSystem: boolean;
  version: number;
  createdAt: string;
  updatedAt: string;
}
export interface CustomDrawerTemplate {
  id: string;
  templateName: string;
  prompt: string;
  negativePrompt: string;
  createdAt: string;
  updatedAt: string;
}

export const FEATURE_KEY = 'detail-page';
export const ANALYSIS_FUNCTION_KEY = 'detail_page_analysis';
export const DRAWER_ID = 'drawer_active';
export const COMPOSITE_FUNCTIONS = [
  'detail_product',
  'detail_brand',
  'detail_lighting',
  'detail_composition',
  'detail_color',
] as const;
export const COMPOSITE_SEPARATOR = '\n\n---\n\n';

const colour = (head: string, scheme: string, advice: string) =>
  `分析图片的${scheme}${head}：\n- 色相范围与具体色值\n- 明度与饱和度层级\n- 色彩占比与分布\n- 与相反冷暖色的对比关系\n- 传达的情绪与氛围\n给出${advice}建议。`;

export const COLOR_FALLBACK_PROMPTS: Record<string, string> = {
  通用: [
    '画面整体：',
    '- 色彩统一和谐，不杂乱',
    '- 冷暖关系清晰',
    '- 白平衡准确，商品颜色真实',
    '- 有突出的视觉中心',
    '- 主体颜色优先，最先被看到',
    '- 背景色不与主体争夺注意力',
    '- 留白精致，画面有呼吸感',
    '- 轻微的电影感色彩层次',
  ].join('\n'),
  温暖暖色: colour('色调特征', '温暖暖色', '暖色调的配色与氛围'),
  冷静冷色: colour('色调特征', '冷静冷色', '冷色调的配色与氛围'),
  黑白极简: colour('配色特征', '黑白极简', '黑白灰层次与极简构成的'),
  高饱和鲜艳: colour('配色特征', '高饱和鲜艳', '高饱和撞色与视觉冲击的'),
  低饱和柔美: colour('配色特征', '低饱和柔美', '低饱和柔和配色的'),
  莫兰迪色系: colour('色系特征', '莫兰迪', '莫兰迪灰调配色的'),
  马卡龙色系: colour('色系特征', '马卡龙', '马卡龙糖果色配色的'),
  金黑奢华: colour('配色特征', '金黑奢华', '金黑配色与奢华质感的'),
  蓝绿自然: colour('配色特征', '蓝绿自然', '蓝绿自然配色的'),
};

const own = (o: object, k: string) => Object.prototype.hasOwnProperty.call(o, k);
export const colorFallback = (optionKey: string) =>
  own(COLOR_FALLBACK_PROMPTS, optionKey) ? COLOR_FALLBACK_PROMPTS[optionKey] : '';

// ---------- custom drawer templates and active choices ----------

const customKey = (f: string, o: string) => `amq_detail_custom_tpl_${f}_${o}`;
const activeKey = (f: string, o: string) => `amq_detail_active_${f}_${o}`;
export const reportedKey = (f: string) => `detail_page_tpl_${f}`;

/** The stored custom templates of a function and option; unreadable storage counts as none. */
export function readCustomTemplates(f: string, o: string): CustomDrawerTemplate[] {
  const v = localStore.getJson(customKey(f, o));
  return Array.isArray(v) ? (v.filter((t) => t && typeof t === 'object') as CustomDrawerTemplate[]) : [];
}
function writeCustomTemplates(f: string, o: string, list: CustomDrawerTemplate[]): void {
  let failure: unknown;
  if (!localStore.setJson(customKey(f, o), list, (e) => (failure = e)))
    throw failure instanceof Error ? failure : new Error('本地存储写入失败');
}

/** A custom template as a row of the drawer's list. */
export function customAsRow(t: CustomDrawerTemplate, optionKey: string): DetailPromptTemplate {
  const ms = Number(String(t.id).replace(/^custom_/, ''));
  return {
    id: Number.isFinite(ms) ? ms : 0,
    templateKey: t.id,
    templateName: t.templateName,
    prompt: t.prompt ?? '',
    negativePrompt: t.negativePrompt ?? '',
    description: '自定义 - ' + optionKey,
    optionKey,
    isDefault: false,
    isSystem: false,
    version: 1,
    createdAt: t.createdAt ?? '',
    updatedAt: t.updatedAt ?? '',
  };
}

/** Adds a custom template; an existing name of the same function and option is refused. */
export function createCustomTemplate(
  f: string,
  o: string,
  name: string,
  prompt: string,
  negativePrompt: string,
  now = Date.now(),
): CustomDrawerTemplate {
  const list = readCustomTemplates(f, o);
  if (list.some((t) => t.templateName === name)) throw new Error(`模板名称「${name}」已存在`);
  const at = new Date(now).toISOString();
  const t = { id: 'custom_' + now, templateName: name, prompt, negativePrompt, createdAt: at, updatedAt: at };
  writeCustomTemplates(f, o, [...list, t]);
  return t;
}

export function updateCustomTemplate(
  f: string,
  o: string,
  id: string,
  prompt: string,
  negativePrompt: string,
) {
  const list = readCustomTemplates(f, o);
  const at = list.findIndex((t) => t.id === id);
  if (at < 0) throw new Error('模板不存在');
  list[at] = { ...list[at], prompt, negativePrompt, updatedAt: new Date().toISOString() };
  writeCustomTemplates(f, o, list);
  return list[at];
}

export function deleteCustomTemplate(f: string, o: string, id: string): void {
  writeCustomTemplates(
    f,
    o,
    readCustomTemplates(f, o).filter((t) => t.id !== id),
  );
}

export const readActiveId = (f: string, o: string) => localStore.get(activeKey(f, o));
export function storeActiveId(f: string, o: string, id: number): void {
  let failure: unknown;
  if (!localStore.set(activeKey(f, o), String(id), (e) => (failure = e)))
    throw failure instanceof Error ? failure : new Error('设置失败');
}

/** The drawer's list for a function and option: the service's, then the custom ones, else one fallback. */
export function drawerList(service: DetailPromptTemplate[], f: string, o: string): DetailPromptTemplate[] {
  const list = [...service, ...readCustomTemplates(f, o).map((t) => customAsRow(t, o))];
  if (list.length > 0) return list;
  return [
    {
      id: 0,
      templateKey: 'fallback_' + o,
      templateName: '默认' + o,
      prompt: colorFallback(o),
      negativePrompt: '',
      description: '',
      optionKey: o,
      isDefault: true,
      isSystem: true,
      version: 1,
      createdAt: '',
      updatedAt: '',
    },
  ];
}

/** The active row (stored id, else the service's), and the row the editor opens. */
export function chooseRows(
  list: DetailPromptTemplate[],
  storedActive: string | null,
  serviceActive: unknown,
): { active?: DetailPromptTemplate; opened?: DetailPromptTemplate } {
  const active =
    (storedActive !== null ? list.find((t) => String(t.id) === storedActive) : undefined) ??
    (serviceActive !== undefined && serviceActive !== null
      ? list.find((t) => String(t.id) === String(serviceActive))
      : undefined);
  const opened = active ?? list.find((t) => t.isSystem && t.isDefault) ?? list[0];
  return { active, opened };
}

// ---------- the composite ----------

/** The stored prompts of the five composite functions, in order, joined by the "---" separator. */
export function composeDrawerPrompt(): string {
  const parts: string[] = [];
  for (const f of COMPOSITE_FUNCTIONS) {
    const v = localStore.getJson(reportedKey(f)) as { prompt?: unknown } | undefined;
    const p = typeof v?.prompt === 'string' ? v.prompt : '';
    if (p.trim()) parts.push(p);
  }
  return parts.join(COMPOSITE_SEPARATOR);
}

export const BUILT_IN_TEMPLATES: FeatureTemplate[] = [
  {
    id: 'sys_default',
    featureKey: FEATURE_KEY,
    name: '标准商品分析',
    content: '请分析这张电商图片的商品品类、目标人群、推荐风格、视觉方向。',
    systemPrompt: '你是专业电商视觉分析师，输出要简明扼要。',
    source: 'system',
    isDefault: true,
    createdAt: '',
    updatedAt: '',
  },
  {
    id: 'sys_dna',
    featureKey: FEATURE_KEY,
    name: '品牌视觉DNA',
    content:
      '请分析这张品牌参考图的视觉特征：灯光体系（光源方向/光质/色彩倾向）、构图体系（主体大小/留白比例/镜头距离）、色彩系统（主色调/氛围色/对比度）、材质表现（表面质感/反光特性）、情绪氛围。',
    source: 'system',
    isDefault: false,
    createdAt: '',
    updatedAt: '',
  },
];

const compositeTemplate = (content: string, isDefault: boolean): FeatureTemplate => ({
  id: DRAWER_ID,
  featureKey: FEATURE_KEY,
  name: '模板管理（多维度）',
  content,
  source: 'system',
  isDefault,
  createdAt: '',
  updatedAt: '',
});

/** The template list with the composite replaced or added. */
export function withComposite(
  list: FeatureTemplate[],
  content: string,
  isDefault: boolean,
): FeatureTemplate[] {
  return list.some((t) => t.id === DRAWER_ID)
    ? list.map((t) => (t.id === DRAWER_ID ? { ...t, content } : t))
    : [...list, compositeTemplate(content, isDefault)];
}

/** The drawer's report: stores the function's prompt and makes the rebuilt composite the chosen template. */
export function applyDrawerTemplate(
  list: FeatureTemplate[],
  functionKey: string,
  prompt: string,
  negativePrompt: string,
): { list: FeatureTemplate[]; chosen: string; content: string } {
  localStore.setJson(reportedKey(functionKey), { prompt, negativePrompt });
  const content = composeDrawerPrompt();
  localStore.set(TEMPLATE_ID_KEY, DRAWER_ID);
  localStore.set(DRAWER_PROMPT_KEY, content);
  return { list: withComposite(list, content, true), chosen: DRAWER_ID, content };
}

/** The page's analysis templates at mount and the chosen id (the id read at mount when nothing is chosen). */
export async function loadAnalysisTemplates(
  storedId: string | null,
): Promise<{ list: FeatureTemplate[]; chosen: string | null }> {
  const store = await getAllTemplates(FEATURE_KEY, ANALYSIS_FUNCTION_KEY);
  let list = store.length > 0 ? store : [...getCustomTemplates(FEATURE_KEY), ...BUILT_IN_TEMPLATES];
  if (localStore.get(TEMPLATE_ID_KEY) === DRAWER_ID) {
    list = withComposite(list, composeDrawerPrompt(), false);
    return { list, chosen: DRAWER_ID };
  }
  if (storedId && store.some((t) => t.id === storedId)) return { list, chosen: storedId };
  const pick = store.find((t) => t.isDefault) ?? store[0];
  if (pick) {
    localStore.set(TEMPLATE_ID_KEY, pick.id);
    sessionStore.set(SESSION_TEMPLATE_KEY, pick.id);
    return { list, chosen: pick.id };
  }
  return { list, chosen: storedId };
}

/** The supplement of the analysis: the chosen template's content. */
export const chosenContent = (list: FeatureTemplate[], id: string | null) =>
  (id ? list.find((t) => t.id === id)?.content : undefined) ?? '';
