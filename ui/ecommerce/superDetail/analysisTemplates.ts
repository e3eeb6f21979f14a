// The super detail page's analysis templates: the built-in ones, the multi-dimension composite
// "drawer_active" from the drawer's stored prompts, and the page's list loaded from the service.
import { type FeatureTemplate, getAllTemplates, getCustomTemplates } from '@kit/drawing/templateStore';
import { localStore, sessionStore } from '@core/session/storage';
import {
  ANALYSIS_FUNCTION_KEY,
  COMPOSITE_FUNCTIONS,
  COMPOSITE_SEPARATOR,
  DRAWER_ID,
  FEATURE_KEY,
} from './templates';
import { DRAWER_PROMPT_KEY, SESSION_TEMPLATE_KEY, TEMPLATE_ID_KEY } from './params';
import { reportedKey } from './drawerTemplates';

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
