// Every administrative wrapper against the stand-in, signed in as the administrator: exact method, path,
// query and body, and the reply fields the pages read. Rows run in order (a record created by one row is
// updated and deleted by the next ones).
import { describe, expect, it, vi } from 'vitest';
import { adminApi } from './admin';
import { adminPromptTemplateApi } from '../promptTemplates';
import { fileStandIn, lastRequest } from '@test/standIn';

const standIn = fileStandIn('admin', 'admin123');

interface Row {
  name: string;
  call: () => Promise<any>;
  method: string;
  path: string | (() => string);
  /** The exact query seen (an empty object: no query at all). */
  query?: Record<string, string> | (() => Record<string, string>);
  /** The sorted keys of the body seen. */
  body?: string[];
  /** The exact body seen (`undefined`: no body). */
  bodyIs?: unknown;
  reply?: (r: any) => void;
}

const ids: Record<string, number> = {};
const keep = (key: string) => (id: number) => {
  ids[key] = id;
};

const MODEL_BODY = {
  model_name: 'conformance-draw',
  display_name: '一致性模型',
  provider: 'gsrai',
  model_type: 'drawing',
  api_key: 'sk-conformance-0001',
  base_cost: 12,
  billing_mode: 'per_call',
};

const rows: Row[] = [
  // Model catalogue.
  {
    name: 'getModels with include_sensitive (keys masked)',
    call: () => adminApi.getModels({ include_sensitive: true, model_type: undefined }),
    method: 'GET',
    path: '/admin/models',
    query: { include_sensitive: 'true' },
    reply: (r) => {
      const banana = r.items.find((m: any) => m.model_name === 'nano-banana-2');
      expect(banana.api_key).toContain('****');
      expect(banana.api_key).not.toBe(standIn.service.state.models.find((m: any) => m.id === 1001).api_key);
    },
  },
  {
    name: 'createModel',
    call: () => adminApi.createModel(MODEL_BODY),
    method: 'POST',
    path: '/admin/models',
    body: Object.keys(MODEL_BODY).sort(),
    reply: (r) => {
      keep('model')(r.model.id);
      expect(r.model).toMatchObject({ billing: { mode: 'per_call', base_cost: 12 }, base_cost: 12 });
    },
  },
  {
    name: 'getModel',
    call: () => adminApi.getModel(ids.model),
    method: 'GET',
    path: () => `/admin/models/${ids.model}`,
  },
  {
    name: 'getModelApiKey (the key in clear)',
    call: () => adminApi.getModelApiKey(ids.model),
    method: 'GET',
    path: () => `/admin/models/${ids.model}/api-key`,
    reply: (r) => expect(r).toEqual({ success: true, api_key: 'sk-conformance-0001' }),
  },
  {
    name: 'updateModel leaves undefined fields out',
    call: () => adminApi.updateModel(ids.model, { alias: '别名', group_key: undefined, base_cost: 15 }),
    method: 'PATCH',
    path: () => `/admin/models/${ids.model}`,
    body: ['alias', 'base_cost'],
    reply: (r) => expect(r.model).toMatchObject({ alias: '别名', base_cost: 15, billing: { base_cost: 15 } }),
  },
  {
    name: 'testModelConnectivity without a body posts {}',
    call: () => adminApi.testModelConnectivity(ids.model),
    method: 'POST',
    path: () => `/admin/models/${ids.model}/test`,
    bodyIs: {},
    reply: (r) => expect(r).toMatchObject({ success: true, elapsed_seconds: expect.any(Number) }),
  },
  {
    name: 'queryModelCapabilities',
    call: () => adminApi.queryModelCapabilities(ids.model),
    method: 'POST',
    path: () => `/admin/models/${ids.model}/query-capabilities`,
    bodyIs: undefined,
    reply: (r) => expect(r.recommended_capabilities).toContain('text2img'),
  },
  {
    name: 'deleteModel',
    call: () => adminApi.deleteModel(ids.model),
    method: 'DELETE',
    path: () => `/admin/models/${ids.model}`,
  },
  {
    name: 'seedModels',
    call: () => adminApi.seedModels(),
    method: 'POST',
    path: '/admin/models/seed',
    bodyIs: undefined,
    reply: (r) => expect(r).toMatchObject({ created: expect.any(Number), skipped: expect.any(Number) }),
  },
  {
    name: 'autoConfigureModel leaves an unset endpoint out',
    call: () =>
      adminApi.autoConfigureModel({
        base_url: 'https://api.gsrai.example',
        api_key: 'sk-probe',
        model_name: 'gpt-image-1',
        api_endpoint: undefined,
      }),
    method: 'POST',
    path: '/admin/models/auto-configure',
    body: ['api_key', 'base_url', 'model_name'],
    reply: (r) => {
      expect(r.detected.test_success).toBe(true);
      expect(r.suggested.api_headers.Authorization).toContain('{{apiKey}}');
    },
  },
  {
    name: 'getPresetExamples',
    call: () => adminApi.getPresetExamples(),
    method: 'GET',
    path: '/admin/models/presets/examples',
    reply: (r) =>
      expect(r.items[0]).toMatchObject({ is_verified: true, example_payload: expect.any(Object) }),
  },
  {
    name: 'getParamTypes',
    call: () => adminApi.getParamTypes(),
    method: 'GET',
    path: '/admin/models/meta/param-types',
    reply: (r) => expect(r.types.map((t: any) => t.value)).toContain('enum'),
  },
  {
    name: 'getModelTypes',
    call: () => adminApi.getModelTypes(),
    method: 'GET',
    path: '/admin/models/meta/model-types',
    reply: (r) => expect(r.types).toContainEqual({ value: 'audio', label: '音频' }),
  },
  {
    name: 'getProviders',
    call: () => adminApi.getProviders(),
    method: 'GET',
    path: '/admin/models/meta/providers',
    reply: (r) => expect(r.providers[0]).toEqual({ label: 'gsrai', value: 'gsrai' }),
  },
  {
    name: 'getCapabilityMatrix',
    call: () => adminApi.getCapabilityMatrix(),
    method: 'GET',
    path: '/admin/models/system/capabilities',
  },
  // Provider keys.
  {
    name: 'getApiKeys without a group asks exactly "/admin/api-keys"',
    call: () => adminApi.getApiKeys(),
    method: 'GET',
    path: '/admin/api-keys',
    query: {},
    reply: (r) => expect(r.keys.length).toBeGreaterThan(0),
  },
  {
    name: 'getApiKeys of a group',
    call: () => adminApi.getApiKeys('gsrai pool'),
    method: 'GET',
    path: '/admin/api-keys',
    query: { groupId: 'gsrai pool' },
  },
  {
    name: 'createApiKey',
    call: () => adminApi.createApiKey({ name: '一致性', keyValue: 'sk-x', groupId: 'g1', isActive: true }),
    method: 'POST',
    path: '/admin/api-keys',
    body: ['groupId', 'isActive', 'keyValue', 'name'],
    reply: (r) => keep('key')(r.key.id),
  },
  {
    name: 'getApiKey',
    call: () => adminApi.getApiKey(ids.key),
    method: 'GET',
    path: () => `/admin/api-keys/${ids.key}`,
  },
  {
    name: 'updateApiKey',
    call: () => adminApi.updateApiKey(ids.key, { isActive: false }),
    method: 'PATCH',
    path: () => `/admin/api-keys/${ids.key}`,
    bodyIs: { isActive: false },
  },
  {
    name: 'getKeyGroups',
    call: () => adminApi.getKeyGroups(),
    method: 'GET',
    path: '/admin/api-keys/groups',
    reply: (r) => expect(r.groups).toContainEqual({ name: 'g1', key_count: 1 }),
  },
  {
    name: 'deleteApiKey',
    call: () => adminApi.deleteApiKey(ids.key),
    method: 'DELETE',
    path: () => `/admin/api-keys/${ids.key}`,
  },
  // Billing rules.
  {
    name: 'getBillingRules',
    call: () => adminApi.getBillingRules(),
    method: 'GET',
    path: '/admin/billing-rules',
  },
  {
    name: 'updateBillingRules',
    call: () => adminApi.updateBillingRules({ formulas: {} }),
    method: 'PATCH',
    path: '/admin/billing-rules',
    body: ['formulas'],
  },
  // Task types.
  {
    name: 'getTaskTypeConfigs',
    call: () => adminApi.getTaskTypeConfigs(),
    method: 'GET',
    path: '/admin/task-types',
    query: {},
    reply: (r) => expect(r.items.length).toBeGreaterThan(0),
  },
  {
    name: 'createTaskTypeConfig',
    call: () =>
      adminApi.createTaskTypeConfig({
        task_id: 'poster_batch',
        task_name: '主图海报|批量生成',
        description: '',
        level_multiplier: 1.5,
        primary_model_type: 'drawing',
        llm_model_id: undefined,
        billing_rule_id: undefined,
        lock_model: false,
      }),
    method: 'POST',
    path: '/admin/task-types',
    body: ['description', 'level_multiplier', 'lock_model', 'primary_model_type', 'task_id', 'task_name'],
    reply: (r) => keep('taskType')(r.task_type.id),
  },
  {
    name: 'updateTaskTypeConfig',
    call: () => adminApi.updateTaskTypeConfig(ids.taskType, { level_multiplier: 2 }),
    method: 'PATCH',
    path: () => `/admin/task-types/${ids.taskType}`,
    bodyIs: { level_multiplier: 2 },
    reply: (r) => expect(r.task_type.level_multiplier).toBe(2),
  },
  {
    name: 'deleteTaskTypeConfig',
    call: () => adminApi.deleteTaskTypeConfig(ids.taskType),
    method: 'DELETE',
    path: () => `/admin/task-types/${ids.taskType}`,
  },
  {
    name: 'detectUnconfiguredCommands',
    call: () => adminApi.detectUnconfiguredCommands(),
    method: 'GET',
    path: '/admin/task-types/detect',
    reply: (r) => expect(r.detected.map((d: any) => d.commandId)).toContain('draw-text2img'),
  },
  {
    name: 'batchCreateTaskTypes',
    call: () => adminApi.batchCreateTaskTypes(['draw-text2img']),
    method: 'POST',
    path: '/admin/task-types/batch-create',
    bodyIs: { task_ids: ['draw-text2img'] },
    reply: (r) => expect(r).toEqual({ success: true, created: 1 }),
  },
  // Plans.
  {
    name: 'listSubscriptionPlans sends is_active=true by default',
    call: () => adminApi.listSubscriptionPlans(),
    method: 'GET',
    path: '/admin/subscription-plans',
    query: { is_active: 'true' },
    reply: (r) => expect(r.plans.every((p: any) => p.isActive !== false)).toBe(true),
  },
  {
    name: 'listSubscriptionPlans asked for all sends no query',
    call: () => adminApi.listSubscriptionPlans(true),
    method: 'GET',
    path: '/admin/subscription-plans',
    query: {},
    reply: (r) => expect(r.plans.some((p: any) => p.isActive === false)).toBe(true),
  },
  {
    name: 'createSubscriptionPlan',
    call: () =>
      adminApi.createSubscriptionPlan({ name: '测试套餐', planType: 'monthly', monthlyPrice: '9.9' }),
    method: 'POST',
    path: '/admin/subscription-plans',
    body: ['monthlyPrice', 'name', 'planType'],
    reply: (r) => keep('plan')(r.plan.id),
  },
  {
    name: 'updateSubscriptionPlan',
    call: () => adminApi.updateSubscriptionPlan(ids.plan, { badge: '推荐' }),
    method: 'PATCH',
    path: () => `/admin/subscription-plans/${ids.plan}`,
    bodyIs: { badge: '推荐' },
  },
  {
    name: 'deleteSubscriptionPlan sends hard=false by default',
    call: () => adminApi.deleteSubscriptionPlan(ids.plan),
    method: 'DELETE',
    path: () => `/admin/subscription-plans/${ids.plan}`,
    query: { hard: 'false' },
  },
  {
    name: 'deleteSubscriptionPlan hard',
    call: () => adminApi.deleteSubscriptionPlan(ids.plan, true),
    method: 'DELETE',
    path: () => `/admin/subscription-plans/${ids.plan}`,
    query: { hard: 'true' },
  },
  {
    name: 'seedDefaultSubscriptionPlans',
    call: () => adminApi.seedDefaultSubscriptionPlans(),
    method: 'POST',
    path: '/admin/subscription-plans/seed-defaults',
    query: { force: 'false' },
    bodyIs: undefined,
    reply: (r) =>
      expect(Object.keys(r.summary).sort()).toEqual([
        'created_count',
        'skipped_count',
        'total_plans',
        'updated_count',
      ]),
  },
  // Announcements.
  {
    name: 'createAnnouncement',
    call: () =>
      adminApi.createAnnouncement({
        title: '维护',
        content: '今晚',
        type: 'public',
        level: 'info',
        active: true,
      }),
    method: 'POST',
    path: '/admin/announcements',
    body: ['active', 'content', 'level', 'title', 'type'],
    reply: (r) => keep('notice')(r.item.id),
  },
  {
    name: 'getAnnouncements',
    call: () => adminApi.getAnnouncements({ active_only: false }),
    method: 'GET',
    path: '/admin/announcements',
    query: { active_only: 'false' },
    reply: (r) => expect(r.items.map((a: any) => a.id)).toContain(ids.notice),
  },
  {
    name: 'updateAnnouncement with only active',
    call: () => adminApi.updateAnnouncement(ids.notice, { active: false }),
    method: 'PUT',
    path: () => `/admin/announcements/${ids.notice}`,
    bodyIs: { active: false },
  },
  {
    name: 'deleteAnnouncement',
    call: () => adminApi.deleteAnnouncement(ids.notice),
    method: 'DELETE',
    path: () => `/admin/announcements/${ids.notice}`,
  },
  // Points and accounts (user 1 is the seller; user 5090 a throw-away account the test adds).
  {
    name: 'getPointsStats',
    call: () => adminApi.getPointsStats(),
    method: 'GET',
    path: '/admin/points/stats',
    reply: (r) => expect(r.totalAccounts).toBeGreaterThan(0),
  },
  {
    name: 'getPointAccounts leaves an empty search out',
    call: () => adminApi.getPointAccounts({ page: 1, pageSize: 20, search: undefined, status: undefined }),
    method: 'GET',
    path: '/admin/points/accounts',
    query: { page: '1', pageSize: '20' },
    reply: (r) =>
      expect(r.accounts[0]).toMatchObject({ userId: expect.any(Number), balance: expect.any(Number) }),
  },
  {
    name: 'getPointAccount',
    call: () => adminApi.getPointAccount(1),
    method: 'GET',
    path: '/admin/points/account/1',
  },
  {
    name: 'adjustPoints',
    call: () => adminApi.adjustPoints({ userId: 1, action: 'add', amount: 100, remark: '充值 - seller' }),
    method: 'POST',
    path: '/admin/points/adjust',
    body: ['action', 'amount', 'remark', 'userId'],
  },
  {
    name: 'setSubscription',
    call: () =>
      adminApi.setSubscription({ userId: 1, action: 'add', amount: 3000, remark: 'monthly:3000:1' }),
    method: 'POST',
    path: '/admin/points/set_subscription',
    body: ['action', 'amount', 'remark', 'userId'],
    reply: (r) => expect(r.monthlyQuota).toBe(3000),
  },
  {
    name: 'getPointTransactions',
    call: () => adminApi.getPointTransactions({ page: 1, pageSize: 10, userId: 1 }),
    method: 'GET',
    path: '/admin/points/transactions',
    query: { page: '1', pageSize: '10', userId: '1' },
    reply: (r) => expect(r.transactions[0].remark).toBe('monthly:3000:1'),
  },
  {
    name: 'getConsumptionRecords',
    call: () => adminApi.getConsumptionRecords({ page: 1, pageSize: 10 }),
    method: 'GET',
    path: '/admin/points/consumption',
    reply: (r) => expect(r).toMatchObject({ records: expect.any(Array), total: expect.any(Number) }),
  },
  {
    name: 'updateUserStatus',
    call: () => {
      const seller = standIn.service.state.users[0];
      standIn.service.state.users.push({
        ...seller,
        id: 5090,
        username: 'temp',
        points: { ...seller.points },
      });
      return adminApi.updateUserStatus(5090, { status: 'disabled', reason: '管理员操作：禁用' });
    },
    method: 'PUT',
    path: '/admin/points/user/5090/status',
    bodyIs: { status: 'disabled', reason: '管理员操作：禁用' },
  },
  {
    name: 'archiveUser',
    call: () => adminApi.archiveUser(5090, { reason: '测试' }),
    method: 'POST',
    path: '/admin/points/user/5090/archive',
    bodyIs: { reason: '测试' },
  },
  {
    name: 'getArchivedUsers',
    call: () => adminApi.getArchivedUsers(),
    method: 'GET',
    path: '/admin/points/archived',
    reply: (r) => expect(r.items.map((u: any) => u.userId)).toEqual([5090]),
  },
  {
    name: 'permanentlyDeleteArchivedUser',
    call: () => adminApi.permanentlyDeleteArchivedUser(5090),
    method: 'DELETE',
    path: '/admin/points/archived/5090',
  },
  {
    name: 'hardDeleteUser',
    call: () => {
      const seller = standIn.service.state.users[0];
      standIn.service.state.users.push({
        ...seller,
        id: 5091,
        username: 'temp2',
        points: { ...seller.points },
      });
      return adminApi.hardDeleteUser(5091);
    },
    method: 'DELETE',
    path: '/admin/points/user/5091',
    reply: (r) => expect(r.message).toContain('temp2'),
  },
  // Function entries.
  {
    name: 'getFunctionEntries',
    call: () => adminApi.getFunctionEntries({}),
    method: 'GET',
    path: '/admin/function-entries',
    query: {},
    reply: (r) => expect(r.items.length).toBeGreaterThan(0),
  },
  {
    name: 'createFunctionEntry',
    call: () =>
      adminApi.createFunctionEntry({
        entry_key: 'expand',
        entry_name: '智能拓图',
        entry_location: 'ecommerce',
        is_open_to_users: true,
        model_type: 'drawing',
        capability: 'outpainting',
        allow_user_select: true,
        is_active: true,
      }),
    method: 'POST',
    path: '/admin/function-entries',
    reply: (r) => keep('entry')(r.item.id),
  },
  {
    name: 'getFunctionEntry',
    call: () => adminApi.getFunctionEntry(ids.entry),
    method: 'GET',
    path: () => `/admin/function-entries/${ids.entry}`,
  },
  {
    name: 'updateFunctionEntry with only is_open_to_users',
    call: () => adminApi.updateFunctionEntry(ids.entry, { is_open_to_users: false }),
    method: 'PUT',
    path: () => `/admin/function-entries/${ids.entry}`,
    bodyIs: { is_open_to_users: false },
    reply: () => expect(standIn.service.state.functionEntries.expand).toEqual({ is_open_to_users: false }),
  },
  {
    name: 'deleteFunctionEntry',
    call: () => adminApi.deleteFunctionEntry(ids.entry),
    method: 'DELETE',
    path: () => `/admin/function-entries/${ids.entry}`,
  },
  {
    name: 'batchCreateFunctionEntries',
    call: () => adminApi.batchCreateFunctionEntries({ entries: [{ entry_key: 'mass', entry_name: 'MASS' }] }),
    method: 'POST',
    path: '/admin/function-entries/batch',
  },
  // Prompt templates.
  {
    name: 'adminPromptTemplateApi.listFunctions',
    call: () => adminPromptTemplateApi.listFunctions({ scope: undefined, search: '绘图' }),
    method: 'GET',
    path: '/admin/prompt-templates/functions',
    query: { search: '绘图' },
    reply: (r) => expect(r.items[0]).toMatchObject({ functionKey: 'drawing_engine', templateCount: 1 }),
  },
  {
    name: 'adminPromptTemplateApi.createFunction',
    call: () =>
      adminPromptTemplateApi.createFunction({ functionKey: 'poster_copy', functionName: '海报文案' }),
    method: 'POST',
    path: '/admin/prompt-templates/functions',
    reply: (r) => keep('fn')(r.data.id),
  },
  {
    name: 'adminPromptTemplateApi.getFunction',
    call: () => adminPromptTemplateApi.getFunction(ids.fn),
    method: 'GET',
    path: () => `/admin/prompt-templates/functions/${ids.fn}`,
  },
  {
    name: 'adminPromptTemplateApi.updateFunction',
    call: () => adminPromptTemplateApi.updateFunction(ids.fn, { isActive: false }),
    method: 'PATCH',
    path: () => `/admin/prompt-templates/functions/${ids.fn}`,
    bodyIs: { isActive: false },
  },
  {
    name: 'adminPromptTemplateApi.createTemplate',
    call: () =>
      adminPromptTemplateApi.createTemplate({
        functionId: ids.fn,
        name: '标准',
        templateKey: 'standard',
        systemPrompt: '写文案',
      }),
    method: 'POST',
    path: '/admin/prompt-templates/templates',
    reply: (r) => keep('template')(r.data.id),
  },
  {
    name: 'adminPromptTemplateApi.listTemplates',
    call: () => adminPromptTemplateApi.listTemplates({ functionId: ids.fn }),
    method: 'GET',
    path: '/admin/prompt-templates/templates',
    query: () => ({ functionId: String(ids.fn) }),
    reply: (r) => expect(r.items.map((t: any) => t.name)).toEqual(['标准']),
  },
  {
    name: 'adminPromptTemplateApi.getTemplate',
    call: () => adminPromptTemplateApi.getTemplate(ids.template),
    method: 'GET',
    path: () => `/admin/prompt-templates/templates/${ids.template}`,
  },
  {
    name: 'adminPromptTemplateApi.updateTemplate',
    call: () => adminPromptTemplateApi.updateTemplate(ids.template, { description: '说明' }),
    method: 'PATCH',
    path: () => `/admin/prompt-templates/templates/${ids.template}`,
    bodyIs: { description: '说明' },
  },
  {
    name: 'adminPromptTemplateApi.setDefaultTemplate',
    call: () => adminPromptTemplateApi.setDefaultTemplate(ids.template),
    method: 'POST',
    path: () => `/admin/prompt-templates/templates/${ids.template}/set-default`,
    bodyIs: undefined,
  },
  {
    name: 'adminPromptTemplateApi.cloneTemplate',
    call: () => adminPromptTemplateApi.cloneTemplate(ids.template),
    method: 'POST',
    path: () => `/admin/prompt-templates/templates/${ids.template}/clone`,
    bodyIs: undefined,
    reply: (r) => expect(r.data.name).toBe('标准 (副本)'),
  },
  {
    name: 'adminPromptTemplateApi.deleteTemplate',
    call: () => adminPromptTemplateApi.deleteTemplate(ids.template),
    method: 'DELETE',
    path: () => `/admin/prompt-templates/templates/${ids.template}`,
  },
  {
    name: 'adminPromptTemplateApi.deleteFunction',
    call: () => adminPromptTemplateApi.deleteFunction(ids.fn),
    method: 'DELETE',
    path: () => `/admin/prompt-templates/functions/${ids.fn}`,
  },
];

describe('administrative wrappers on the stand-in', () => {
  it.each(rows.map((r) => [r.name, r] as const))('%s', async (_name, row) => {
    // The shared test set-up clears storage after every test.
    localStorage.setItem('amq_token', standIn.token);
    const reply = await row.call();
    const seen = lastRequest(standIn.service);
    expect(seen.method).toBe(row.method);
    expect(seen.path).toBe(typeof row.path === 'function' ? row.path() : row.path);
    expect(seen.hasAuthorization).toBe(true);
    if (row.query) expect(seen.query).toEqual(typeof row.query === 'function' ? row.query() : row.query);
    if (row.body) expect(Object.keys(seen.body ?? {}).sort()).toEqual(row.body);
    if ('bodyIs' in row) expect(seen.body).toEqual(row.bodyIs);
    row.reply?.(reply);
  });
});

describe('diagnostics of createModel', () => {
  it('print neither the key nor a header value, but every field name', async () => {
    localStorage.setItem('amq_token', standIn.token);
    const log = vi.spyOn(console, 'log').mockImplementation(() => undefined);
    await adminApi.createModel({
      ...MODEL_BODY,
      model_name: 'conformance-log',
      api_headers: { Authorization: 'Bearer sk-typed-in-header' },
    });
    const lines = log.mock.calls.map((c) => c.map(String).join(' '));
    log.mockRestore();
    const called = lines.find((l) => l.startsWith('[ADMIN API] createModel called with:'));
    expect(called).toContain('"Authorization": "***"');
    expect(lines.find((l) => l.startsWith('[ADMIN API] Field names:'))).toContain('api_key');
    for (const l of lines) {
      expect(l).not.toContain('sk-typed-in-header');
      expect(l).not.toContain('sk-conformance-0001');
    }
  });
});
