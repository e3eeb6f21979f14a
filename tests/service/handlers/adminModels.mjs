// The model catalogue: one model store (`state.models`) behind the administrators' list and editor, the
// system initialisation and the catalogue load. Prices are kept in both forms, the nested `billing` and the
// flat `billing_mode`/`base_cost`/`per_k_cost`, equal after every write. Provider keys reach administrators
// only: masked in lists, in clear from "/api-key"; a seller's reads never carry `api_key` or `api_headers`.
import { HttpError } from '../lib/router.mjs';

/** The fields an administrator writes (creation and PATCH). */
const MODEL_FIELDS = [
  'model_name',
  'display_name',
  'alias',
  'brand_alias',
  'icon_type',
  'visibility_mode',
  'provider',
  'model_type',
  'capabilities',
  'description',
  'is_active',
  'is_default',
  'is_verified',
  'sort_order',
  'group_key',
  'base_url',
  'api_endpoint',
  'api_method',
  'api_headers',
  'api_key',
  'direct_download',
  'param_definitions',
  'request_mapping',
  'response_mapping',
  'result_query_config',
  'billing_mode',
  'base_cost',
  'per_k_cost',
  'premium_multiplier',
  'example_payload',
  'example_response',
  'extra_params',
];
const OBJECT_FIELDS = [
  'api_headers',
  'request_mapping',
  'response_mapping',
  'result_query_config',
  'example_payload',
  'example_response',
  'extra_params',
];
const REQUIRED = ['model_name', 'display_name', 'provider', 'model_type'];
const BILLING_MODES = ['per_call', 'per_task', 'param'];

const PARAM_TYPES = [
  ['string', '字符串'],
  ['number', '数字'],
  ['integer', '整数'],
  ['boolean', '布尔'],
  ['enum', '枚举'],
  ['array', '数组'],
  ['file', '文件'],
  ['json', 'JSON'],
];
const MODEL_TYPES = [
  ['drawing', '绘图'],
  ['video', '视频'],
  ['language', '语言'],
  ['audio', '音频'],
];
const PROVIDERS = ['gsrai', 'memefast', 'volcengine', 'aliyun'];

/** The examples the seed adds when their model name is not yet in the catalogue. */
const SEED_EXAMPLES = [
  {
    model_name: 'doubao-seedream-4-5-251128',
    display_name: '即梦 4.5',
    brand_alias: '霁翎楼30层',
    provider: 'volcengine',
    model_type: 'drawing',
    capabilities: ['text2img', 'img2img'],
    description: '火山引擎即梦4.5文生图模型',
    base_url: 'https://ark.volcengine.example',
    api_endpoint: '/images/generations',
    billing_mode: 'per_call',
    base_cost: 15,
    per_k_cost: 8,
    sort_order: 20,
  },
  {
    model_name: 'nano-banana-2-pro',
    display_name: 'Nano Banana 2 Pro',
    brand_alias: '霁翎楼创意总监G',
    provider: 'gsrai',
    model_type: 'drawing',
    capabilities: ['text2img', 'img2img'],
    description: 'GSRAI Nano Banana 2 专业版本，支持风格控制',
    base_url: 'https://api.gsrai.example',
    api_endpoint: '/v1/api/generate',
    billing_mode: 'param',
    base_cost: 60,
    per_k_cost: 10,
    sort_order: 3,
  },
  {
    model_name: 'suno-music-v4',
    display_name: 'Suno 音乐 v4',
    provider: 'memefast',
    model_type: 'audio',
    icon_type: 'suno',
    capabilities: ['music_generation'],
    description: '背景音乐生成',
    base_url: 'https://api.memefast.example',
    api_endpoint: '/suno/submit/music',
    billing_mode: 'per_call',
    base_cost: 30,
    per_k_cost: 0,
    sort_order: 60,
  },
];

export function maskKey(key) {
  const k = typeof key === 'string' ? key : '';
  if (!k) return '';
  if (k.length <= 8) return '****';
  return k.slice(0, 4) + '****' + k.slice(-4);
}

const isMasked = (key) => typeof key === 'string' && (key.includes('****') || key.includes('•'));

/** Sets the prices in both forms from whichever the write carried (flat fields win over `billing`). */
export function setBilling(model, write = {}) {
  const nested = write.billing && typeof write.billing === 'object' ? write.billing : {};
  const old = model.billing && typeof model.billing === 'object' ? model.billing : {};
  const pick = (flat, key) =>
    write[flat] !== undefined
      ? write[flat]
      : nested[key] !== undefined
        ? nested[key]
        : model[flat] !== undefined
          ? model[flat]
          : old[key];
  const mode = pick('billing_mode', 'mode') ?? 'param';
  const base = pick('base_cost', 'base_cost') ?? 0;
  const perK = pick('per_k_cost', 'per_k_cost') ?? 0;
  const premium = pick('premium_multiplier', 'premium_multiplier') ?? 1;
  model.billing = { mode, base_cost: base, per_k_cost: perK, premium_multiplier: premium };
  model.billing_mode = mode;
  model.base_cost = base;
  model.per_k_cost = perK;
  model.premium_multiplier = premium;
}

function capabilityMatrix(models) {
  return Object.fromEntries(
    models.map((m) => [
      m.model_name,
      (m.capabilities ?? []).map((c) => (typeof c === 'string' ? c : c.capability)),
    ]),
  );
}

/** The record as a caller may see it: keys only for administrators who asked for them, masked. */
export function modelFor(model, { admin = false, sensitive = false } = {}) {
  const { api_key, api_headers, ...rest } = model;
  if (!admin || !sensitive) return structuredClone(rest);
  return structuredClone({ ...rest, api_key: maskKey(api_key), api_headers: api_headers ?? {} });
}

function invalid(field, msg) {
  return new HttpError(422, [{ loc: ['body', field], msg }]);
}

/** Checks a write's types (the editor sends objects, never JSON text) and copies its known fields. */
function checkedWrite(body, { creating }) {
  if (!body || typeof body !== 'object' || Array.isArray(body)) throw new HttpError(422, '请求体必须是对象');
  if (creating) {
    for (const f of REQUIRED) {
      if (typeof body[f] !== 'string' || body[f].trim() === '') throw invalid(f, `${f} 为必填`);
    }
  }
  const out = {};
  for (const f of MODEL_FIELDS) if (body[f] !== undefined) out[f] = body[f];
  if (body.billing !== undefined) {
    if (!body.billing || typeof body.billing !== 'object' || Array.isArray(body.billing))
      throw invalid('billing', 'billing 必须是 JSON 对象');
    out.billing = body.billing;
  }
  for (const f of OBJECT_FIELDS) {
    const v = out[f];
    if (v !== undefined && (v === null || typeof v !== 'object' || Array.isArray(v)))
      throw invalid(f, `${f} 必须是 JSON 对象`);
  }
  if (out.capabilities !== undefined && !Array.isArray(out.capabilities))
    throw invalid('capabilities', 'capabilities 必须是列表');
  if (out.param_definitions !== undefined && !Array.isArray(out.param_definitions))
    throw invalid('param_definitions', 'param_definitions 必须是列表');
  for (const f of ['base_cost', 'per_k_cost', 'sort_order']) {
    if (out[f] !== undefined && !(typeof out[f] === 'number' && out[f] >= 0))
      throw invalid(f, `${f} 必须是不小于 0 的数字`);
  }
  const mode = out.billing_mode ?? out.billing?.mode;
  if (mode !== undefined && !BILLING_MODES.includes(mode)) throw invalid('billing_mode', 'billing_mode 无效');
  if (out.api_key !== undefined && isMasked(out.api_key)) throw invalid('api_key', 'API Key 不能是掩码值');
  if (out.group_key !== undefined && typeof out.group_key !== 'string')
    throw invalid('group_key', 'group_key 必须是文本');
  return out;
}

const PRICE_FIELDS = ['billing', 'billing_mode', 'base_cost', 'per_k_cost', 'premium_multiplier'];

function providerOf(baseUrl) {
  const host = (() => {
    try {
      return new URL(baseUrl).hostname;
    } catch {
      return String(baseUrl ?? '');
    }
  })();
  for (const [word, provider] of [
    ['gsrai', 'gsrai'],
    ['grsai', 'gsrai'],
    ['memefast', 'memefast'],
    ['volc', 'volcengine'],
    ['aliyun', 'aliyun'],
    ['dashscope', 'aliyun'],
  ]) {
    if (host.includes(word)) return provider;
  }
  const parts = host.split('.').filter(Boolean);
  return parts.length >= 2 ? parts[parts.length - 2] : host || 'custom';
}

function typeFromName(name, hint) {
  if (['drawing', 'video', 'language', 'audio'].includes(hint)) return hint;
  const n = String(name).toLowerCase();
  if (/video|seedance|sora|kling/.test(n)) return 'video';
  if (/tts|suno|music|speech/.test(n)) return 'audio';
  if (/qwen|chat|gpt-4|deepseek|llm|vl/.test(n)) return 'language';
  return 'drawing';
}

const TYPE_DEFAULTS = {
  drawing: {
    endpoint: '/v1/images/generations',
    capabilities: ['text2img', 'img2img'],
    params: [
      { name: 'prompt', label: '提示词', type: 'string', required: true },
      {
        name: 'aspect_ratio',
        label: '尺寸比例',
        type: 'enum',
        options: [
          { label: '1:1', value: '1:1' },
          { label: '3:4', value: '3:4' },
          { label: '16:9', value: '16:9' },
        ],
        default: '1:1',
      },
      {
        name: 'resolution',
        label: '分辨率',
        type: 'enum',
        options: [
          { label: '1K', value: '1K' },
          { label: '2K', value: '2K' },
        ],
      },
    ],
    mapping: { prompt: 'prompt', aspectRatio: 'aspect_ratio', resolution: 'resolution' },
    response: { taskId: 'id', imageUrls: 'data.urls' },
  },
  video: {
    endpoint: '/v1/video/generations',
    capabilities: ['img2video', 'text_to_video'],
    params: [
      { name: 'prompt', label: '提示词', type: 'string', required: true },
      { name: 'duration', label: '时长', type: 'integer', min: 1, max: 10 },
    ],
    mapping: { prompt: 'prompt', duration: 'duration' },
    response: { taskId: 'id', videoUrl: 'data.video_url' },
  },
  language: {
    endpoint: '/v1/chat/completions',
    capabilities: ['chat', 'vision'],
    params: [
      { name: 'messages', label: '消息列表', type: 'json', required: true },
      { name: 'temperature', label: '温度', type: 'number', min: 0, max: 2, step: 0.1 },
    ],
    mapping: { messages: 'messages', temperature: 'temperature' },
    response: { text: 'choices.0.message.content' },
  },
  audio: {
    endpoint: '/v1/audio/speech',
    capabilities: ['tts'],
    params: [{ name: 'prompt', label: '提示词', type: 'string', required: true }],
    mapping: { prompt: 'input' },
    response: { audioUrl: 'data.url' },
  },
};

/** Keys that a probe refuses: the provider answers 401 for them. */
const refusedKey = (key) => typeof key === 'string' && key.startsWith('refused');

export default function register(r, { state }) {
  for (const m of state.models) setBilling(m);
  const nextId = () => Math.max(2000, ...state.models.map((m) => Number(m.id) || 0)) + 1;
  const find = (id) => {
    const m = state.models.find((x) => String(x.id) === String(id));
    if (!m) throw new HttpError(404, '模型不存在');
    return m;
  };
  const now = () => new Date().toISOString();

  r.get('/admin/models', ({ query, user }) => {
    let items = state.models;
    if (query.is_active !== undefined)
      items = items.filter((m) => String(m.is_active !== false) === String(query.is_active));
    if (query.model_type) {
      const wanted = query.model_type === 'image' ? ['image', 'drawing'] : [query.model_type];
      items = items.filter((m) => wanted.includes(m.model_type));
    }
    const view = { admin: user.isAdmin, sensitive: query.include_sensitive === 'true' };
    return { success: true, items: items.map((m) => modelFor(m, view)) };
  });

  // Shared by every user's start-up: never any key, also for administrators (the store caches it).
  r.get('/admin/models/system/init', ({ user }) => {
    const models = state.models.filter((m) => m.is_active !== false).map((m) => modelFor(m));
    return {
      success: true,
      models,
      capability_matrix: capabilityMatrix(models),
      system_config: {
        default_model: 'nano-banana-2',
        min_balance: 0,
        max_batch_size: 10,
        supported_modes: ['text2img', 'img2img'],
      },
      user: { points_balance: user.points.balance },
      timestamp: Date.now(),
    };
  });

  r.get('/admin/models/system/capabilities', () => ({
    success: true,
    capability_matrix: capabilityMatrix(state.models.filter((m) => m.is_active !== false)),
  }));

  const pairs = (list) => list.map(([value, label]) => ({ value, label }));
  r.get('/admin/models/meta/param-types', () => ({ success: true, types: pairs(PARAM_TYPES) }));
  r.get('/admin/models/meta/model-types', () => ({ success: true, types: pairs(MODEL_TYPES) }));
  r.get('/admin/models/meta/providers', () => ({
    success: true,
    providers: PROVIDERS.map((p) => ({ label: p, value: p })),
  }));

  r.get('/admin/models/presets/examples', () => ({
    success: true,
    items: SEED_EXAMPLES.map((e, i) => ({
      id: 9001 + i,
      ...structuredClone(e),
      is_verified: true,
      example_payload: { model: e.model_name, prompt: '一间修车铺' },
    })),
  }));

  r.post('/admin/models/seed', () => {
    let created = 0;
    let skipped = 0;
    for (const example of SEED_EXAMPLES) {
      if (state.models.some((m) => m.model_name === example.model_name)) {
        skipped++;
        continue;
      }
      const model = {
        id: nextId(),
        ...structuredClone(example),
        is_active: true,
        is_default: false,
        is_verified: false,
        visibility_mode: 'public',
        group_key: '',
        created_at: now(),
        updated_at: now(),
      };
      setBilling(model);
      state.models.push(model);
      created++;
    }
    return { success: true, created, skipped };
  });

  r.post('/admin/models/auto-configure', ({ body }) => {
    for (const f of ['base_url', 'api_key', 'model_name']) {
      if (typeof body?.[f] !== 'string' || body[f].trim() === '') throw invalid(f, `${f} 为必填`);
    }
    const provider = providerOf(body.base_url);
    const modelType = typeFromName(body.model_name, body.model_type_hint);
    if (refusedKey(body.api_key)) {
      return {
        success: true,
        detected: {
          test_success: false,
          test_error: '401 Unauthorized: API Key 无效',
          provider,
          model_type: '',
        },
      };
    }
    const d = TYPE_DEFAULTS[modelType];
    const endpoint = body.api_endpoint || d.endpoint;
    const sample = { id: 'probe-1', data: { urls: ['https://cdn.example/probe.png'] } };
    return {
      success: true,
      detected: {
        test_success: true,
        api_response_sample: sample,
        test_error: '',
        provider,
        model_type: modelType,
      },
      suggested: {
        provider,
        model_name: body.model_name,
        display_name: body.model_name,
        brand_alias: '',
        description: `${provider} ${body.model_name}（自动配置）`,
        model_type: modelType,
        capabilities: [...d.capabilities],
        api_endpoint: endpoint,
        api_method: 'POST',
        api_headers: { Authorization: 'Bearer {{apiKey}}', 'Content-Type': 'application/json' },
        base_url: body.base_url,
        api_key: body.api_key,
        direct_download: true,
        param_definitions: structuredClone(d.params),
        request_mapping: { ...d.mapping },
        response_mapping: { ...d.response },
        example_payload: { model: body.model_name, prompt: '一间修车铺' },
        example_response: sample,
        billing_mode: 'per_call',
        base_cost: 20,
        per_k_cost: 0,
        is_active: true,
        is_default: false,
        sort_order: 50,
        url_accessible: true,
      },
    };
  });

  r.post('/admin/models', ({ body }) => {
    const write = checkedWrite(body, { creating: true });
    if (state.models.some((m) => m.model_name === write.model_name))
      throw new HttpError(400, '模型标识已存在: ' + write.model_name);
    const model = {
      id: nextId(),
      alias: '',
      brand_alias: '',
      capabilities: [],
      is_active: true,
      is_default: false,
      is_verified: false,
      visibility_mode: 'public',
      group_key: '',
      api_method: 'POST',
      param_definitions: [],
      ...write,
      created_at: now(),
      updated_at: now(),
    };
    setBilling(model);
    state.models.push(model);
    return { success: true, model: modelFor(model, { admin: true, sensitive: true }) };
  });

  r.get('/admin/models/:id', ({ params }) => ({
    success: true,
    model: modelFor(find(params.id), { admin: true, sensitive: true }),
  }));

  // Only the fields sent change; a price sent in either form changes both forms.
  r.patch('/admin/models/:id', ({ params, body }) => {
    const model = find(params.id);
    const write = checkedWrite(body, { creating: false });
    if (write.model_name !== undefined && write.model_name !== model.model_name) {
      if (state.models.some((m) => m !== model && m.model_name === write.model_name))
        throw new HttpError(400, '模型标识已存在: ' + write.model_name);
    }
    for (const [k, v] of Object.entries(write)) if (!PRICE_FIELDS.includes(k)) model[k] = v;
    if (PRICE_FIELDS.some((f) => write[f] !== undefined)) setBilling(model, write);
    model.updated_at = now();
    return { success: true, model: modelFor(model, { admin: true, sensitive: true }) };
  });

  r.delete('/admin/models/:id', ({ params }) => {
    const model = find(params.id);
    state.models.splice(state.models.indexOf(model), 1);
    return { success: true };
  });

  r.get('/admin/models/:id/api-key', ({ params }) => ({
    success: true,
    api_key: find(params.id).api_key ?? '',
  }));

  r.post('/admin/models/:id/test', ({ params, body }) => {
    const model = find(params.id);
    const url = String(model.base_url ?? '') + String(model.api_endpoint ?? '');
    const payload = { model: model.model_name, prompt: body?.prompt ?? '' };
    const failSwitch = state.settings.modelTestsFail;
    const fails =
      failSwitch === true ||
      (Array.isArray(failSwitch) && failSwitch.map(String).includes(String(model.id))) ||
      refusedKey(model.api_key) ||
      String(model.base_url ?? '').includes('unreachable');
    if (fails) {
      return {
        success: false,
        elapsed_seconds: 0.42,
        error: '上游返回 401: invalid api key',
        status_code: 401,
        url,
        request_payload: payload,
        response_body: { error: { message: 'invalid api key', type: 'unauthorized' } },
      };
    }
    model.is_verified = true;
    model.updated_at = now();
    return {
      success: true,
      elapsed_seconds: 1.23,
      error: '',
      status_code: 200,
      url,
      request_payload: payload,
      response_body: { id: 'probe-1', data: { urls: ['https://cdn.example/probe.png'] } },
    };
  });

  r.post('/admin/models/:id/query-capabilities', ({ params }) => {
    const model = find(params.id);
    const current = (model.capabilities ?? []).map((c) => (typeof c === 'string' ? c : c.capability));
    const recommended = [
      ...new Set([...(TYPE_DEFAULTS[model.model_type] ?? TYPE_DEFAULTS.drawing).capabilities, ...current]),
    ];
    return {
      success: true,
      message: `已根据模型类型推荐 ${recommended.length} 个能力标签`,
      current_capabilities: current,
      recommended_capabilities: recommended,
    };
  });
}
