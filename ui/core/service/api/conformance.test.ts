// Every wrapper against the stand-in: exact method, path, query and body keys, and the reply names read.
import { beforeAll, describe, expect, it } from 'vitest';
import { authApi } from './auth';
import { adminApi } from './admin';
import { ordersApi } from './orders';
import { mainImageApi } from './mainImage';
import { presetsApi } from './presets';
import { creativeExpand, optimizePrompt } from '../prompts';
import { validatePlatformRules } from '../platformRules';
import {
  createWorkflowTemplate,
  deleteWorkflowTemplate,
  getWorkflowTemplate,
  listWorkflowTemplates,
  updateWorkflowTemplate,
} from '../templates';
import { promptTemplateApi } from '../promptTemplates';
import { fileStandIn, lastRequest, tokenFor } from '@test/standIn';

const standIn = fileStandIn();

interface Row {
  name: string;
  call: () => Promise<any>;
  method: string;
  path: string | RegExp;
  query?: Record<string, string>;
  body?: string[];
  reply?: (r: any) => void;
}

const rows: Row[] = [
  {
    name: 'getMe',
    call: () => authApi.getMe(),
    method: 'GET',
    path: '/auth/me',
    reply: (r) => expect(r.points.balance).toBeTypeOf('number'),
  },
  {
    name: 'checkEmail',
    call: () => authApi.checkEmail('seller@example.test'),
    method: 'POST',
    path: '/auth/check-email',
    body: ['email'],
    reply: (r) => expect(r).toMatchObject({ available: false, message: '该邮箱已被注册' }),
  },
  {
    name: 'checkPhone',
    call: () => authApi.checkPhone('13900000000'),
    method: 'POST',
    path: '/auth/check-phone',
    body: ['phone'],
    reply: (r) => expect(r.available).toBe(true),
  },
  {
    name: 'getCaptcha',
    call: () => authApi.getCaptcha(),
    method: 'GET',
    path: '/auth/captcha',
    reply: (r) => {
      expect(r.captcha_key).toBeTypeOf('string');
      expect(r.background).toMatch(/^data:image\/png;base64,/);
      expect(r.y).toBeTypeOf('number');
    },
  },
  {
    name: 'forgotPassword',
    call: () => authApi.forgotPassword('seller@example.test'),
    method: 'POST',
    path: '/auth/forgot-password',
    body: ['email'],
    reply: (r) => expect(r.message).toBeTruthy(),
  },
  {
    name: 'verifyResetToken',
    call: () => authApi.verifyResetToken('a b&c'),
    method: 'GET',
    path: '/auth/forgot-password/verify-token',
    query: { token: 'a b&c' },
    reply: (r) => expect(r.valid).toBe(false),
  },
  {
    name: 'getProfile',
    call: () => authApi.getProfile(),
    method: 'GET',
    path: '/users/profile',
    reply: (r) => expect(r.profile.nickname).toBe('演示卖家'),
  },
  {
    name: 'updateProfile (changed fields only)',
    call: () => authApi.updateProfile({ nickname: '新昵称' }),
    method: 'PUT',
    path: '/users/profile',
    body: ['nickname'],
    reply: (r) => expect(r).toEqual({ success: true, profile: { nickname: '新昵称' } }),
  },
  {
    name: 'getPublicTaskTypeConfigs',
    call: () => adminApi.getPublicTaskTypeConfigs(),
    method: 'GET',
    path: '/task-types',
    reply: (r) => expect(r.items.length).toBeGreaterThan(0),
  },
  {
    name: 'getAvailableTaskTypes',
    call: () => adminApi.getAvailableTaskTypes(),
    method: 'GET',
    path: '/task-types/available',
    reply: (r) => expect(r.available.inpaint).toBe(true),
  },
  {
    name: 'getModels',
    call: () => adminApi.getModels({ is_active: true }),
    method: 'GET',
    path: '/admin/models',
    query: { is_active: 'true' },
    reply: (r) => expect(r.items.every((m: any) => m.is_active)).toBe(true),
  },
  {
    name: 'systemInit',
    call: () => adminApi.systemInit(),
    method: 'GET',
    path: '/admin/models/system/init',
    reply: (r) => {
      expect(r.success).toBe(true);
      expect(r.capability_matrix['nano-banana-2']).toContain('text2img');
      expect(r.system_config.default_model).toBe('nano-banana-2');
      expect(r.user.points_balance).toBeTypeOf('number');
      expect(r.timestamp).toBeTypeOf('number');
    },
  },
  {
    name: 'getActiveAnnouncements',
    call: () => adminApi.getActiveAnnouncements(),
    method: 'GET',
    path: '/admin/announcements/active',
  },
  {
    name: 'getAdminAlerts',
    // The stand-in answers the alerts to administrators only.
    call: async () => {
      localStorage.setItem('amq_token', await tokenFor(standIn.service, 'admin', 'admin123'));
      return adminApi.getAdminAlerts();
    },
    method: 'GET',
    path: '/admin/announcements/admin-alerts',
  },
  {
    name: 'getBillingRecords',
    call: () => adminApi.getBillingRecords({ limit: 5 }),
    method: 'GET',
    path: '/billing/records',
    query: { limit: '5' },
  },
  {
    name: 'getPresets',
    call: () => presetsApi.getPresets(),
    method: 'GET',
    path: '/presets/list',
    reply: (r) => expect(r[0].name).toBe('简约白底'),
  },
  {
    name: 'getPresetCategories',
    call: () => presetsApi.getPresetCategories(),
    method: 'GET',
    path: '/presets/categories',
    reply: (r) => expect(r[0].code).toBe('apparel'),
  },
  {
    name: 'requestMainImageCopywriting',
    call: () =>
      mainImageApi.requestMainImageCopywriting({
        product_name: '蓝牙耳机',
        product_description: '',
        selling_points: ['降噪'],
        platform: 'generic',
        main_image_type: 'minimal_white',
        mood: 'premium',
        language: 'zh-CN',
        model: '',
      }),
    method: 'POST',
    path: '/main-image/copywriting',
    body: [
      'language',
      'main_image_type',
      'model',
      'mood',
      'platform',
      'product_description',
      'product_name',
      'selling_points',
    ],
    reply: (r) => expect(r.sellingTags).toHaveLength(7),
  },
  {
    name: 'validatePlatformRules',
    call: () => validatePlatformRules({ width: 800, height: 600, rule_type: 'main_image' }),
    method: 'GET',
    path: '/platform-rules/validate',
    query: { width: '800', height: '600', rule_type: 'main_image' },
    reply: (r) => expect(r.reasons).toEqual(['主图需为 1:1 正方形', '主图边长不得小于 800 像素']),
  },
  {
    name: 'getPlans',
    call: () => ordersApi.getPlans(),
    method: 'GET',
    path: '/orders/plans',
    reply: (r) =>
      expect(r.map((p: any) => p.planType)).toEqual([
        'topup',
        'monthly',
        'yearly',
        'resource_pack',
        'enterprise',
        'monthly',
      ]),
  },
  {
    name: 'getPaymentGatewayType',
    call: () => ordersApi.getPaymentGatewayType(),
    method: 'GET',
    path: '/orders/plans',
    reply: (r) => expect(r).toBe('wechat'),
  },
  {
    name: 'createOrder (defaults)',
    call: () => ordersApi.createOrder({ planId: 1, paymentMethod: 'wechat', planType: 'topup', amount: 10 }),
    method: 'POST',
    path: '/orders/create',
    body: ['amount', 'paymentMethod', 'planId', 'planType', 'quantity', 'useDefaultDiscount'],
    reply: (r) => {
      expect(lastRequest(standIn.service).body).toMatchObject({ quantity: 1, useDefaultDiscount: true });
      expect(r.order.orderNo).toMatch(/^AMQ/);
      expect(r.gateway_mode).toBe('wechat_qr');
      expect(r.points_award).toBe(250);
    },
  },
  {
    name: 'getOrders',
    call: () => ordersApi.getOrders(),
    method: 'GET',
    path: '/orders/',
    reply: (r) => expect(r[0].status).toBe('PENDING'),
  },
  {
    name: 'getOrderQr',
    call: () => ordersApi.getOrderQr(1),
    method: 'GET',
    path: '/orders/1/qr',
    reply: (r) => expect(r.qr_url).toContain('/orders/1/'),
  },
  {
    name: 'getMySubscription',
    call: () => ordersApi.getMySubscription(),
    method: 'GET',
    path: '/orders/my-subscription',
    reply: (r) =>
      expect(Object.keys(r)).toEqual(
        expect.arrayContaining(['points_balance', 'resource_pack', 'monthly_info', 'subscription']),
      ),
  },
  {
    name: 'optimizePrompt',
    call: () => optimizePrompt({ prompt: '白色运动鞋', output_language: 'zh', model: 'qwen-vl-plus' }),
    method: 'POST',
    path: '/prompts/optimize',
    body: ['model', 'output_language', 'prompt'],
    reply: (r) => expect(r.optimized_prompt).toContain('白色运动鞋'),
  },
  {
    name: 'creativeExpand',
    call: () =>
      creativeExpand({ prompt: '咖啡杯', model_id: 1006, style_guidance: '极简', output_language: 'zh' }),
    method: 'POST',
    path: '/prompts/creative-expand',
    body: ['model_id', 'output_language', 'prompt', 'style_guidance'],
    reply: (r) => expect(r.task_id).toBeTypeOf('number'),
  },
  {
    name: 'listWorkflowTemplates (filters not sent)',
    call: () => listWorkflowTemplates({ category: 'ecommerce' }),
    method: 'GET',
    path: '/templates',
    query: {},
    reply: (r) => expect(r[0]).toMatchObject({ name: '主图流程', nodes: [], edges: [] }),
  },
  {
    name: 'createWorkflowTemplate',
    call: () =>
      createWorkflowTemplate({
        name: '新流程',
        description: '',
        category: 'x',
        tags: [],
        nodes: [],
        edges: [],
      }),
    method: 'POST',
    path: '/templates',
    body: ['category', 'description', 'edges', 'name', 'nodes', 'tags'],
  },
  {
    name: 'getWorkflowTemplate',
    call: () => getWorkflowTemplate(2),
    method: 'GET',
    path: '/templates/2',
    reply: (r) => expect(r.name).toBe('新流程'),
  },
  {
    name: 'updateWorkflowTemplate',
    call: () => updateWorkflowTemplate(2, { name: '改名' }),
    method: 'PUT',
    path: '/templates/2',
    body: ['name'],
  },
  {
    name: 'deleteWorkflowTemplate',
    call: () => deleteWorkflowTemplate(2),
    method: 'DELETE',
    path: '/templates/2',
    reply: (r) => expect(r).toBeUndefined(),
  },
  {
    name: 'promptTemplateApi.getFunctionByKey',
    call: () => promptTemplateApi.getFunctionByKey('drawing_engine'),
    method: 'GET',
    path: '/prompt-templates/functions/drawing_engine',
    reply: (r) => expect(r.data.templates[0]).toMatchObject({ templateName: '默认', isDefault: true }),
  },
  {
    name: 'promptTemplateApi.syncCheck',
    call: () => promptTemplateApi.syncCheck(),
    method: 'GET',
    path: '/prompt-templates/sync-check',
  },
  {
    name: 'promptTemplateApi.listFunctions',
    call: () => promptTemplateApi.listFunctions({ page: 1 }),
    method: 'GET',
    path: '/prompt-templates/functions',
    query: { page: '1' },
  },
  {
    name: 'promptTemplateApi.renderByKey',
    call: () => promptTemplateApi.renderByKey('drawing_engine', { prompt: '海报' }),
    method: 'POST',
    path: '/prompt-templates/render-by-key/drawing_engine',
    body: ['prompt'],
    reply: (r) => expect(r.rendered).toBe('海报'),
  },
];

describe('endpoint wrappers on the stand-in', () => {
  beforeAll(async () => {
    localStorage.setItem('amq_token', await tokenFor(standIn.service));
  });

  it.each(rows.map((r) => [r.name, r] as const))('%s', async (_name, row) => {
    // The shared test set-up clears storage after every test.
    if (!localStorage.getItem('amq_token'))
      localStorage.setItem('amq_token', await tokenFor(standIn.service));
    const reply = await row.call();
    const seen = lastRequest(standIn.service);
    expect(seen.method).toBe(row.method);
    if (typeof row.path === 'string') expect(seen.path).toBe(row.path);
    else expect(seen.path).toMatch(row.path);
    expect(seen.hasAuthorization).toBe(true);
    if (row.query) expect(seen.query).toEqual(row.query);
    if (row.body) expect(Object.keys(seen.body ?? {}).sort()).toEqual(row.body);
    row.reply?.(reply);
  });
});

describe('wrappers that shape their request or reply', () => {
  it('login sends only user name and password and answers the token, user and points', async () => {
    const reply = await authApi.login('seller', 'seller123');
    expect(Object.keys(lastRequest(standIn.service).body).sort()).toEqual(['password', 'username']);
    expect(reply.access_token).toBeTypeOf('string');
    expect(reply.user).toMatchObject({ username: 'seller', isAdmin: false });
    expect(reply.points).toMatchObject({ balance: expect.any(Number) });
  });

  it('register trims the nickname and leaves out empty fields', async () => {
    await authApi
      .register({ password: 'secret1', nickname: '   ', captcha_key: 'none' })
      .catch(() => undefined);
    expect(Object.keys(lastRequest(standIn.service).body).sort()).toEqual(['captcha_key', 'password']);
    await authApi
      .register({ password: 'secret1', nickname: ' 小王 ', captcha_key: 'none', email: 'w@example.test' })
      .catch(() => undefined);
    expect(lastRequest(standIn.service).body).toMatchObject({ nickname: '小王', email: 'w@example.test' });
  });

  it('a completed captcha lets a new account register', async () => {
    const captcha = await authApi.getCaptcha();
    const x = standIn.service.state.captchas.get(captcha.captcha_key).x;
    await authApi.verifyCaptcha(captcha.captcha_key, x + 0.4);
    expect(lastRequest(standIn.service).body).toEqual({ captcha_key: captcha.captcha_key, x_offset: x });
    await expect(
      authApi.register({ password: 'secret1', captcha_key: captcha.captcha_key, phone: '13911112222' }),
    ).resolves.toMatchObject({ success: true });
  });

  it('changePassword answers a fresh token', async () => {
    localStorage.setItem('amq_token', await tokenFor(standIn.service, 'admin', 'admin123'));
    const reply = await authApi.changePassword({
      old_password: 'admin123',
      new_password: 'admin456',
      confirm_password: 'admin456',
    });
    expect(reply.access_token).toBeTypeOf('string');
    localStorage.setItem('amq_token', reply.access_token!);
    await authApi.changePassword({
      old_password: 'admin456',
      new_password: 'admin123',
      confirm_password: 'admin123',
    });
  });

  it('a password reset goes through with the token of the link', async () => {
    await authApi.forgotPassword('seller@example.test');
    const [token] = [...standIn.service.state.resetTokens.keys()].slice(-1);
    await expect(authApi.verifyResetToken(token)).resolves.toEqual({ valid: true });
    await authApi.resetPassword({ token, new_password: 'seller123', confirm_password: 'seller123' });
    await expect(authApi.verifyResetToken(token)).resolves.toEqual({ valid: false });
  });

  it('plans and gateway type survive replies without their fields; a failed gateway request answers "wechat"', async () => {
    localStorage.setItem('amq_token', await tokenFor(standIn.service));
    standIn.service.switches.set({ path: '/orders/plans', status: 500, detail: 'down', times: 1 });
    await expect(ordersApi.getPaymentGatewayType()).resolves.toBe('wechat');
    const saved = standIn.service.state.plans;
    standIn.service.state.plans = undefined;
    await expect(ordersApi.getPlans()).resolves.toEqual([]);
    standIn.service.state.plans = saved;
  });

  it('preset lists without their field are empty lists', async () => {
    localStorage.setItem('amq_token', await tokenFor(standIn.service));
    const [p, c] = [standIn.service.state.presets, standIn.service.state.presetCategories];
    standIn.service.state.presets = undefined;
    standIn.service.state.presetCategories = undefined;
    await expect(presetsApi.getPresets()).resolves.toEqual([]);
    await expect(presetsApi.getPresetCategories()).resolves.toEqual([]);
    standIn.service.state.presets = p;
    standIn.service.state.presetCategories = c;
  });

  it('a failed request reaches the caller with the detail of the stand-in', async () => {
    localStorage.setItem('amq_token', await tokenFor(standIn.service));
    const err = await validatePlatformRules({
      width: 800,
      height: 800,
      rule_type: 'banner' as 'main_image',
    }).catch((e) => e);
    expect(err.response.status).toBe(422);
    expect(err.response.data.detail[0].msg).toContain('rule_type');
  });
});
