// Prompt templates: the users' read and render calls and the administrators' management calls.
import { apiClient } from './apiClient';

type Id = number | string;
const seg = (v: Id) => encodeURIComponent(String(v));
const withQuery = (params?: Record<string, unknown>) => (params ? { params } : undefined);

const USER_BASE = '/prompt-templates';
const ADMIN_BASE = '/admin/prompt-templates';

export const promptTemplateApi = {
  syncCheck: () => apiClient.get(USER_BASE + '/sync-check'),
  sync: (body: unknown) => apiClient.post(USER_BASE + '/sync', body),
  listFunctions: (params?: Record<string, unknown>) =>
    apiClient.get(USER_BASE + '/functions', withQuery(params)),
  /** The function's templates are under `data.templates` of the reply. */
  getFunctionByKey: (key: string) => apiClient.get(USER_BASE + '/functions/' + seg(key)),
  listTemplates: (params?: Record<string, unknown>) =>
    apiClient.get(USER_BASE + '/templates', withQuery(params)),
  getTemplate: (id: Id) => apiClient.get(USER_BASE + '/templates/' + seg(id)),
  renderTemplate: (id: Id, variables: unknown) =>
    apiClient.post(USER_BASE + '/templates/' + seg(id) + '/render', variables),
  renderByKey: (key: string, variables: unknown) =>
    apiClient.post(USER_BASE + '/render-by-key/' + seg(key), variables),
};

export const adminPromptTemplateApi = {
  listFunctions: (params?: Record<string, unknown>) =>
    apiClient.get(ADMIN_BASE + '/functions', withQuery(params)),
  getFunction: (id: Id) => apiClient.get(ADMIN_BASE + '/functions/' + seg(id)),
  createFunction: (body: unknown) => apiClient.post(ADMIN_BASE + '/functions', body),
  updateFunction: (id: Id, body: unknown) => apiClient.patch(ADMIN_BASE + '/functions/' + seg(id), body),
  deleteFunction: (id: Id) => apiClient.delete(ADMIN_BASE + '/functions/' + seg(id)),
  listTemplates: (params?: Record<string, unknown>) =>
    apiClient.get(ADMIN_BASE + '/templates', withQuery(params)),
  getTemplate: (id: Id) => apiClient.get(ADMIN_BASE + '/templates/' + seg(id)),
  createTemplate: (body: unknown) => apiClient.post(ADMIN_BASE + '/templates', body),
  updateTemplate: (id: Id, body: unknown) => apiClient.patch(ADMIN_BASE + '/templates/' + seg(id), body),
  deleteTemplate: (id: Id) => apiClient.delete(ADMIN_BASE + '/templates/' + seg(id)),
  setDefaultTemplate: (id: Id) => apiClient.post(ADMIN_BASE + '/templates/' + seg(id) + '/set-default'),
  cloneTemplate: (id: Id) => apiClient.post(ADMIN_BASE + '/templates/' + seg(id) + '/clone'),
};
