// Prompt templates of fixed functions: the user's own templates in local storage under a feature key, the
// administrators' system templates from the service under a function key, and the user's default choice.
// Nothing is kept in memory: every call reads and writes storage, so pages see each other's changes.
import { localStore } from '@core/session/storage';
import { randomBase36 } from '@core/shop/fileNames';
import { promptTemplateApi } from '@core/service/promptTemplates';

export interface FeatureTemplate {
  id: string;
  featureKey: string;
  name: string;
  content: string;
  systemPrompt?: string;
  source: 'custom' | 'system';
  isDefault: boolean;
  createdAt: string;
  updatedAt: string;
}

export const TEMPLATES_KEY = 'amq_feature_templates';
export const DEFAULTS_KEY = 'amq_feature_defaults';

function readObject<T>(key: string): Record<string, T> {
  const v = localStore.getJson(key);
  return v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, T>) : {};
}

/** Writes a storage value; a failed write surfaces as the calling action's error. */
function write(key: string, value: unknown): void {
  let failure: unknown;
  if (!localStore.setJson(key, value, (e) => (failure = e))) {
    throw failure instanceof Error ? failure : new Error('本地存储写入失败');
  }
}

const own = (map: Record<string, unknown>, key: string) => Object.prototype.hasOwnProperty.call(map, key);

export function getCustomTemplates(featureKey: string): FeatureTemplate[] {
  const map = readObject<FeatureTemplate[]>(TEMPLATES_KEY);
  const list = own(map, featureKey) ? map[featureKey] : [];
  return Array.isArray(list) ? list.filter((t) => t && typeof t === 'object') : [];
}

function storeCustomTemplates(featureKey: string, list: FeatureTemplate[]): void {
  const map = readObject<FeatureTemplate[]>(TEMPLATES_KEY);
  write(TEMPLATES_KEY, { ...map, [featureKey]: list });
}

function newId(featureKey: string): string {
  return featureKey + '_' + Date.now() + '_' + randomBase36(4);
}

export function addCustomTemplate(
  featureKey: string,
  name: string,
  content: string,
  systemPrompt?: string,
): FeatureTemplate {
  const now = new Date().toISOString();
  const template: FeatureTemplate = {
    id: newId(featureKey),
    featureKey,
    name,
    content,
    source: 'custom',
    isDefault: false,
    createdAt: now,
    updatedAt: now,
  };
  if (systemPrompt !== undefined) template.systemPrompt = systemPrompt;
  storeCustomTemplates(featureKey, [...getCustomTemplates(featureKey), template]);
  return template;
}

export function updateCustomTemplate(
  featureKey: string,
  id: string,
  changes: Partial<Pick<FeatureTemplate, 'name' | 'content' | 'systemPrompt'>>,
): boolean {
  const list = getCustomTemplates(featureKey);
  const i = list.findIndex((t) => t.id === id);
  if (i < 0) return false;
  const next = [...list];
  next[i] = { ...list[i], ...changes, id: list[i].id, source: 'custom', updatedAt: new Date().toISOString() };
  storeCustomTemplates(featureKey, next);
  return true;
}

export function deleteCustomTemplate(featureKey: string, id: string): boolean {
  const list = getCustomTemplates(featureKey);
  const next = list.filter((t) => t.id !== id);
  if (next.length === list.length) return false;
  storeCustomTemplates(featureKey, next);
  const defaults = readObject<string>(DEFAULTS_KEY);
  if (own(defaults, featureKey) && defaults[featureKey] === id) {
    const { [featureKey]: _dropped, ...rest } = defaults;
    write(DEFAULTS_KEY, rest);
  }
  return true;
}

/** Marks the template (a custom id or a "sys_" id) as the feature's default. */
export function setDefaultTemplate(featureKey: string, id: string): void {
  const list = getCustomTemplates(featureKey);
  storeCustomTemplates(
    featureKey,
    list.map((t) => ({ ...t, isDefault: t.id === id })),
  );
  write(DEFAULTS_KEY, { ...readObject<string>(DEFAULTS_KEY), [featureKey]: id });
}

export function getDefaultTemplateId(featureKey: string): string | null {
  const defaults = readObject<string>(DEFAULTS_KEY);
  const id = own(defaults, featureKey) ? defaults[featureKey] : undefined;
  return typeof id === 'string' && id ? id : null;
}

/** The content of the stored default: a custom template, else one of the given system templates; else null. */
export function getDefaultTemplateContent(
  featureKey: string,
  systemTemplates: FeatureTemplate[],
): string | null {
  const id = getDefaultTemplateId(featureKey);
  if (!id) return null;
  const found =
    getCustomTemplates(featureKey).find((t) => t.id === id) ?? systemTemplates.find((t) => t.id === id);
  return found ? found.content : null;
}

const text = (v: unknown) => (typeof v === 'string' && v !== '' ? v : undefined);

/** One entry of the service's list as a system template of the function. */
export function toSystemTemplate(functionKey: string, entry: any): FeatureTemplate {
  return {
    id: 'sys_' + entry?.id,
    featureKey: functionKey,
    name: text(entry?.templateName) ?? text(entry?.name) ?? text(entry?.templateKey) ?? functionKey,
    content: text(entry?.userPromptTemplate) ?? text(entry?.prompt) ?? text(entry?.systemPrompt) ?? '',
    systemPrompt: text(entry?.systemPrompt),
    source: 'system',
    isDefault: entry?.isDefault === true,
    createdAt: text(entry?.createdAt) ?? '',
    updatedAt: text(entry?.updatedAt) ?? '',
  };
}

/** The function's system templates from the service; a failure or an empty list gives none. */
export async function getSystemTemplates(functionKey: string): Promise<FeatureTemplate[]> {
  try {
    const reply: any = await promptTemplateApi.getFunctionByKey(functionKey);
    const list = reply?.data?.templates;
    return Array.isArray(list) ? list.map((entry) => toSystemTemplate(functionKey, entry)) : [];
  } catch (e) {
    console.warn('[templateStore] 获取系统模板失败 (' + functionKey + '):', e);
    return [];
  }
}

/** The feature's custom templates followed by the function's system templates. */
export async function getAllTemplates(featureKey: string, functionKey: string): Promise<FeatureTemplate[]> {
  const system = await getSystemTemplates(functionKey);
  return [...getCustomTemplates(featureKey), ...system];
}
