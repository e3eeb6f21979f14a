// The administrative module: one wrapper per administrative endpoint (the catalogue load and the
// notification centre use some of them too), plus the two capability tests over a given matrix. Every
// wrapper passes the client's error through unchanged; query fields and body fields that are undefined
// are not sent (the client leaves them out), so a PATCH or PUT changes only the fields it carries.
import { apiClient } from '../apiClient';
import {
  checkModelCapabilities,
  modelSupports,
  type ModelConfig,
  type TaskTypeConfig,
} from '@core/catalogue/models-config';

type Id = number | string;
type Query = Record<string, unknown>;
type Body = Record<string, unknown>;

const seg = (v: Id) => encodeURIComponent(String(v));
const withQuery = (params?: Query) => (params ? { params } : undefined);

export interface ListReply<T> {
  success?: boolean;
  items?: T[];
  [extra: string]: unknown;
}

export interface SystemInitReply {
  success?: boolean;
  models?: ModelConfig[];
  capability_matrix?: Record<string, string[]>;
  system_config?: Record<string, unknown>;
  user?: { points_balance?: number };
  timestamp?: number;
  [extra: string]: unknown;
}

export interface ModelTestResult {
  success?: boolean;
  elapsed_seconds?: number;
  error?: string;
  status_code?: number;
  url?: string;
  request_payload?: unknown;
  response_body?: unknown;
}

export interface CapabilityQueryResult {
  success?: boolean;
  message?: string;
  current_capabilities?: string[];
  recommended_capabilities?: string[];
}

export interface AutoConfigureResult {
  success?: boolean;
  detected?: {
    test_success?: boolean;
    api_response_sample?: unknown;
    test_error?: string;
    provider?: string;
    model_type?: string;
  };
  suggested?: Record<string, unknown> & { url_accessible?: boolean };
}

export interface LabelledValue {
  value: string;
  label: string;
}

export interface KeyGroup {
  name: string;
  key_count: number;
}

export interface DetectedCommand {
  commandId: string;
  label?: string;
  group?: string;
  groupLabel?: string;
  location?: string;
  description?: string;
  defaultParams?: { primary_model_type?: string; level_multiplier?: number };
}

// Model catalogue.

/** GET /admin/models, passing the argument as the query. */
export function getModels(params?: Query): Promise<ListReply<ModelConfig>> {
  return apiClient.get('/admin/models', withQuery(params));
}
export function getModel(id: Id): Promise<any> {
  return apiClient.get('/admin/models/' + seg(id));
}
/** The model's own provider key in clear (`api_key`). */
export function getModelApiKey(id: Id): Promise<{ success?: boolean; api_key?: string }> {
  return apiClient.get('/admin/models/' + seg(id) + '/api-key');
}

/** Header values may hold a bearer key typed by hand: a diagnostic line shows them as "***". */
export function maskedHeaders(headers: unknown): unknown {
  if (!headers || typeof headers !== 'object' || Array.isArray(headers)) {
    return headers === undefined || headers === '' ? headers : '***';
  }
  return Object.fromEntries(Object.keys(headers as object).map((k) => [k, '***']));
}

/** The body as a diagnostic line may show it: no `api_key`, header values masked. */
export function loggableModelBody(body: Body): Body {
  const { api_key: _key, ...rest } = body;
  if ('api_headers' in rest) rest.api_headers = maskedHeaders(rest.api_headers);
  return rest;
}

export function createModel(body: Body): Promise<any> {
  console.log('[ADMIN API] createModel called with:', JSON.stringify(loggableModelBody(body), null, 2));
  console.log('[ADMIN API] Field names:', Object.keys(body));
  return apiClient.post('/admin/models', body);
}
export function updateModel(id: Id, body: Body): Promise<{ success?: boolean; model?: ModelConfig }> {
  return apiClient.patch('/admin/models/' + seg(id), body);
}
export function deleteModel(id: Id): Promise<any> {
  return apiClient.delete('/admin/models/' + seg(id));
}
export function seedModels(): Promise<{ success?: boolean; created?: number; skipped?: number }> {
  return apiClient.post('/admin/models/seed');
}
/** POST /admin/models/{id}/test with the body passed in, `{}` when none. */
export function testModelConnectivity(id: Id, body?: Body): Promise<ModelTestResult> {
  return apiClient.post('/admin/models/' + seg(id) + '/test', body ?? {});
}
export function queryModelCapabilities(id: Id): Promise<CapabilityQueryResult> {
  return apiClient.post('/admin/models/' + seg(id) + '/query-capabilities');
}
export function autoConfigureModel(body: {
  base_url: string;
  api_key: string;
  model_name: string;
  api_endpoint?: string;
  model_type_hint?: string;
}): Promise<AutoConfigureResult> {
  return apiClient.post('/admin/models/auto-configure', body);
}
export function getPresetExamples(): Promise<ListReply<ModelConfig>> {
  return apiClient.get('/admin/models/presets/examples');
}
export function getParamTypes(): Promise<{ success?: boolean; types?: LabelledValue[] }> {
  return apiClient.get('/admin/models/meta/param-types');
}
export function getModelTypes(): Promise<{ success?: boolean; types?: LabelledValue[] }> {
  return apiClient.get('/admin/models/meta/model-types');
}
export function getProviders(): Promise<{ success?: boolean; providers?: LabelledValue[] }> {
  return apiClient.get('/admin/models/meta/providers');
}
export function systemInit(): Promise<SystemInitReply> {
  return apiClient.get('/admin/models/system/init');
}
export function getCapabilityMatrix(): Promise<any> {
  return apiClient.get('/admin/models/system/capabilities');
}

// Provider keys.

/** GET /admin/api-keys, with "?groupId=" and the id appended only when one is given. */
export function getApiKeys(groupId?: string): Promise<{ success?: boolean; keys?: any[] }> {
  return apiClient.get('/admin/api-keys' + (groupId ? '?groupId=' + encodeURIComponent(groupId) : ''));
}
export function getApiKey(id: Id): Promise<any> {
  return apiClient.get('/admin/api-keys/' + seg(id));
}
export function createApiKey(body: {
  name: string;
  keyValue: string;
  groupId?: string;
  isActive?: boolean;
}): Promise<any> {
  return apiClient.post('/admin/api-keys', body);
}
export function updateApiKey(
  id: Id,
  body: { name?: string; groupId?: string; keyValue?: string; isActive?: boolean },
): Promise<any> {
  return apiClient.patch('/admin/api-keys/' + seg(id), body);
}
export function deleteApiKey(id: Id): Promise<any> {
  return apiClient.delete('/admin/api-keys/' + seg(id));
}
export function getKeyGroups(): Promise<{ success?: boolean; groups?: KeyGroup[] }> {
  return apiClient.get('/admin/api-keys/groups');
}

// Billing.

export function getBillingRules(): Promise<any> {
  return apiClient.get('/admin/billing-rules');
}
export function updateBillingRules(body: Body): Promise<any> {
  return apiClient.patch('/admin/billing-rules', body);
}
/** GET /billing/records with the caller's query. */
export function getBillingRecords(params?: Query): Promise<any> {
  return apiClient.get('/billing/records', withQuery(params));
}

// Task types.

export function getTaskTypeConfigs(params?: Query): Promise<ListReply<TaskTypeConfig>> {
  return apiClient.get('/admin/task-types', withQuery(params));
}
/** GET /task-types, passing the argument as the query. */
export function getPublicTaskTypeConfigs(params?: Query): Promise<ListReply<TaskTypeConfig>> {
  return apiClient.get('/task-types', withQuery(params));
}
/** GET /task-types/available: task type to boolean; a missing entry counts as available. */
export function getAvailableTaskTypes(): Promise<{ success?: boolean; available?: Record<string, boolean> }> {
  return apiClient.get('/task-types/available');
}
export function createTaskTypeConfig(body: Body): Promise<{ success?: boolean; task_type?: TaskTypeConfig }> {
  return apiClient.post('/admin/task-types', body);
}
export function updateTaskTypeConfig(
  id: Id,
  body: Body,
): Promise<{ success?: boolean; task_type?: TaskTypeConfig }> {
  return apiClient.patch('/admin/task-types/' + seg(id), body);
}
export function deleteTaskTypeConfig(id: Id): Promise<any> {
  return apiClient.delete('/admin/task-types/' + seg(id));
}
export function detectUnconfiguredCommands(): Promise<{ success?: boolean; detected?: DetectedCommand[] }> {
  return apiClient.get('/admin/task-types/detect');
}
export function batchCreateTaskTypes(ids: string[]): Promise<{ success?: boolean; created?: number }> {
  return apiClient.post('/admin/task-types/batch-create', { task_ids: ids });
}

// Plans.

/** Active plans only unless asked for inactive ones too (then no query). */
export function listSubscriptionPlans(includeInactive = false): Promise<any> {
  return apiClient.get(
    '/admin/subscription-plans',
    includeInactive ? undefined : { params: { is_active: true } },
  );
}
export function createSubscriptionPlan(body: Body): Promise<any> {
  return apiClient.post('/admin/subscription-plans', body);
}
export function updateSubscriptionPlan(id: Id, body: Body): Promise<any> {
  return apiClient.patch('/admin/subscription-plans/' + seg(id), body);
}
export function deleteSubscriptionPlan(id: Id, hard = false): Promise<any> {
  return apiClient.delete('/admin/subscription-plans/' + seg(id), { params: { hard } });
}
export function seedDefaultSubscriptionPlans(force = false): Promise<any> {
  return apiClient.post('/admin/subscription-plans/seed-defaults', undefined, { params: { force } });
}

// Announcements.

export function getActiveAnnouncements(): Promise<any> {
  return apiClient.get('/admin/announcements/active');
}
export function getAdminAlerts(): Promise<any> {
  return apiClient.get('/admin/announcements/admin-alerts');
}
export function getAnnouncements(params?: Query): Promise<any> {
  return apiClient.get('/admin/announcements', withQuery(params));
}
export function createAnnouncement(body: Body): Promise<any> {
  return apiClient.post('/admin/announcements', body);
}
export function updateAnnouncement(id: Id, body: Body): Promise<any> {
  return apiClient.put('/admin/announcements/' + seg(id), body);
}
export function deleteAnnouncement(id: Id): Promise<any> {
  return apiClient.delete('/admin/announcements/' + seg(id));
}

// Points and accounts.

export function getPointsStats(): Promise<any> {
  return apiClient.get('/admin/points/stats');
}
export function getPointAccounts(params?: Query): Promise<any> {
  return apiClient.get('/admin/points/accounts', withQuery(params));
}
export function getPointAccount(id: Id): Promise<any> {
  return apiClient.get('/admin/points/account/' + seg(id));
}
export function adjustPoints(body: {
  userId: Id;
  action: 'add' | 'subtract';
  amount: number;
  remark?: string;
}): Promise<any> {
  return apiClient.post('/admin/points/adjust', body);
}
export function setSubscription(body: {
  userId: Id;
  action: 'add';
  amount: number;
  remark: string;
}): Promise<any> {
  return apiClient.post('/admin/points/set_subscription', body);
}
export function getPointTransactions(params?: Query): Promise<any> {
  return apiClient.get('/admin/points/transactions', withQuery(params));
}
export function getConsumptionRecords(params?: Query): Promise<any> {
  return apiClient.get('/admin/points/consumption', withQuery(params));
}
export function updateUserStatus(userId: Id, body: { status: string; reason?: string }): Promise<any> {
  return apiClient.put('/admin/points/user/' + seg(userId) + '/status', body);
}
export function archiveUser(userId: Id, body: { reason?: string }): Promise<any> {
  return apiClient.post('/admin/points/user/' + seg(userId) + '/archive', body);
}
export function getArchivedUsers(params?: Query): Promise<any> {
  return apiClient.get('/admin/points/archived', withQuery(params));
}
export function permanentlyDeleteArchivedUser(id: Id): Promise<any> {
  return apiClient.delete('/admin/points/archived/' + seg(id));
}
export function hardDeleteUser(userId: Id): Promise<any> {
  return apiClient.delete('/admin/points/user/' + seg(userId));
}

// Function entries.

export function getFunctionEntries(params?: Query): Promise<any> {
  return apiClient.get('/admin/function-entries', withQuery(params));
}
export function getFunctionEntry(id: Id): Promise<any> {
  return apiClient.get('/admin/function-entries/' + seg(id));
}
export function createFunctionEntry(body: Body): Promise<any> {
  return apiClient.post('/admin/function-entries', body);
}
export function updateFunctionEntry(
  id: Id,
  body: { is_open_to_users?: boolean; is_active?: boolean },
): Promise<any> {
  return apiClient.put('/admin/function-entries/' + seg(id), body);
}
export function deleteFunctionEntry(id: Id): Promise<any> {
  return apiClient.delete('/admin/function-entries/' + seg(id));
}
export function batchCreateFunctionEntries(body: unknown): Promise<any> {
  return apiClient.post('/admin/function-entries/batch', body);
}

export { modelSupports, checkModelCapabilities };

export const adminApi = {
  getModels,
  getModel,
  getModelApiKey,
  createModel,
  updateModel,
  deleteModel,
  seedModels,
  testModelConnectivity,
  queryModelCapabilities,
  autoConfigureModel,
  getPresetExamples,
  getParamTypes,
  getModelTypes,
  getProviders,
  systemInit,
  getCapabilityMatrix,
  getApiKeys,
  getApiKey,
  createApiKey,
  updateApiKey,
  deleteApiKey,
  getKeyGroups,
  getBillingRules,
  updateBillingRules,
  getBillingRecords,
  getTaskTypeConfigs,
  getPublicTaskTypeConfigs,
  getAvailableTaskTypes,
  createTaskTypeConfig,
  updateTaskTypeConfig,
  deleteTaskTypeConfig,
  detectUnconfiguredCommands,
  batchCreateTaskTypes,
  listSubscriptionPlans,
  createSubscriptionPlan,
  updateSubscriptionPlan,
  deleteSubscriptionPlan,
  seedDefaultSubscriptionPlans,
  getActiveAnnouncements,
  getAdminAlerts,
  getAnnouncements,
  createAnnouncement,
  updateAnnouncement,
  deleteAnnouncement,
  getPointsStats,
  getPointAccounts,
  getPointAccount,
  adjustPoints,
  setSubscription,
  getPointTransactions,
  getConsumptionRecords,
  updateUserStatus,
  archiveUser,
  getArchivedUsers,
  permanentlyDeleteArchivedUser,
  hardDeleteUser,
  getFunctionEntries,
  getFunctionEntry,
  createFunctionEntry,
  updateFunctionEntry,
  deleteFunctionEntry,
  batchCreateFunctionEntries,
  modelSupports,
  checkModelCapabilities,
};
