// The template drawer's custom variants and active choices of the super detail page, kept in local storage,
// and the list a drawer shows for a function and option.
import { localStore } from '@core/session/storage';
import { type CustomDrawerTemplate, type DetailPromptTemplate, colorFallback } from './templates';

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
