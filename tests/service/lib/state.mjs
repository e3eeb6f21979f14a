// The stand-in's in-memory state and its seeds: accounts, catalogue, plans, presets and templates.
import { randomBytes, scryptSync, timingSafeEqual } from 'node:crypto';

export function hashPassword(password) {
  const salt = randomBytes(16);
  return { salt: salt.toString('hex'), hash: scryptSync(password, salt, 32).toString('hex') };
}

export function checkPassword(user, password) {
  if (typeof password !== 'string') return false;
  const want = Buffer.from(user.password.hash, 'hex');
  const got = scryptSync(password, Buffer.from(user.password.salt, 'hex'), 32);
  return want.length === got.length && timingSafeEqual(want, got);
}

export function newToken() {
  return randomBytes(24).toString('hex');
}

const billing = (mode, base_cost, per_k_cost, premium_multiplier = 1) => ({
  mode,
  base_cost,
  per_k_cost,
  premium_multiplier,
});

function seedModels() {
  return [
    {
      id: 1001,
      model_name: 'nano-banana-2',
      display_name: 'Nano Banana 2',
      alias: '',
      brand_alias: '霁翎楼创意大师G',
      provider: 'gsrai',
      model_type: 'drawing',
      icon_type: 'banana',
      capabilities: ['text2img', 'img2img'],
      description: '文生图/图生图',
      api_endpoint: '/v1/api/generate',
      base_url: 'https://api.gsrai.example',
      // Provider keys of the stand-in (fixtures); administrators see them masked in lists.
      api_key: 'sk-standin-banana-0001',
      api_headers: { Authorization: 'Bearer {{apiKey}}' },
      group_key: '',
      direct_download: true,
      is_active: true,
      is_default: true,
      is_verified: true,
      sort_order: 1,
      visibility_mode: 'public',
      billing: billing('param', 10, 5, 1),
      param_definitions: [
        { name: 'aspectRatio', options: ['1:1', '3:4', '16:9', '9:16', '1024x1024'], supported: true },
        { name: 'imageSize', options: ['1K', '2K', '4K'], supported: true },
      ],
      request_mapping: { prompt: 'prompt', aspectRatio: 'aspectRatio', resolution: 'imageSize' },
      response_mapping: {},
      extra_params: {},
    },
    {
      id: 1002,
      model_name: 'gpt-image-2',
      display_name: 'GPT Image 2',
      alias: '霁翎楼20层',
      brand_alias: '霁翎楼20层',
      provider: 'gsrai',
      model_type: 'drawing',
      icon_type: 'gpt',
      capabilities: ['text2img', 'img2img'],
      api_endpoint: '/v1/api/generate',
      base_url: 'https://api.gsrai.example',
      direct_download: true,
      is_active: true,
      is_default: false,
      is_verified: true,
      sort_order: 2,
      billing: billing('per_call', 40, 10, 1.5),
      param_definitions: [
        {
          name: 'size',
          options: [
            { label: '方形', value: '1024x1024' },
            { label: '竖版', value: '1024x1536' },
          ],
        },
      ],
      request_mapping: { prompt: 'prompt', size: 'size', n: 'n' },
    },
    {
      id: 1009,
      model_name: 'free-sketch',
      display_name: '免费草图',
      alias: '',
      brand_alias: '',
      provider: 'gsrai',
      model_type: 'drawing',
      capabilities: ['text2img'],
      is_active: true,
      is_default: false,
      sort_order: 5,
      billing: billing('param', 0, 0, 1),
      param_definitions: [{ name: 'width' }, { name: 'height' }],
      request_mapping: { width: 'width', height: 'height' },
    },
    {
      // A drawing model that the set pages leave out of their drawing list.
      id: 1011,
      model_name: 'seedream-4',
      display_name: 'Seedream 4',
      alias: '',
      brand_alias: '',
      provider: 'volcengine',
      model_type: 'drawing',
      capabilities: ['text2img', 'img2img'],
      is_active: true,
      is_default: false,
      sort_order: 7,
      billing: billing('per_call', 20, 0, 1),
    },
    {
      id: 1010,
      model_name: 'internal-test-draw',
      display_name: '内部测试模型',
      provider: 'gsrai',
      model_type: 'drawing',
      capabilities: ['text2img'],
      is_active: true,
      is_default: false,
      sort_order: 6,
      visibility_mode: 'private',
      billing: billing('param', 10, 5, 1),
    },
    {
      id: 1006,
      model_name: 'qwen-vl-plus',
      display_name: 'Qwen VL Plus',
      alias: '霁翎楼视觉',
      brand_alias: '霁翎楼30层',
      provider: 'aliyun',
      model_type: 'language',
      capabilities: ['vision', 'chat', 'image_understanding', 'image_analysis'],
      is_active: true,
      is_default: true,
      sort_order: 30,
      billing: billing('per_call', 5, 2, 1),
    },
    {
      id: 1101,
      model_name: 'seed-video-1',
      display_name: '视频模型',
      alias: '霁翎楼影像',
      provider: 'volcengine',
      model_type: 'video',
      capabilities: ['img2video', 'text_to_video'],
      is_active: true,
      is_default: true,
      sort_order: 40,
      billing: billing('param', 20, 0, 1),
    },
    // Video models of the capability table (rows 1, 2 and 4; seed-video-1 above has no row), a language
    // model that also reads videos, a speech model and the two music models of the product-video page.
    ...[
      [1102, 'runninghub-sora2-image-to-video', 'Sora2 图生视频', 41],
      [1103, 'runninghub-voe3.1-pro-image-to-video', 'VOE3.1 Pro 图生视频', 42],
      [1104, 'runninghub-seedance-2.0-multimodal-video', 'Seedance 2.0 多模态视频', 43],
    ].map(([id, model_name, display_name, sort_order]) => ({
      id,
      model_name,
      display_name,
      provider: 'runninghub',
      model_type: 'video',
      capabilities: ['img2video', 'reference_image_video'],
      is_active: true,
      is_default: false,
      sort_order,
      billing: billing('param', 20, 0, 1),
    })),
    {
      id: 1007,
      model_name: 'gemini-vision-pro',
      display_name: 'Gemini Vision Pro',
      provider: 'gsrai',
      model_type: 'language',
      capabilities: ['vision', 'chat', 'image_analysis', 'video_analysis'],
      is_active: true,
      is_default: false,
      sort_order: 31,
      billing: billing('per_call', 5, 2, 1),
    },
    ...[
      [1301, 'minimax-speech-02', '口播语音', 'minimax', 60],
      [1302, 'suno-v5.5-single', 'Suno 灵感', 'suno', 61],
      [1303, 'suno-v5.5-custom', 'Suno 歌词', 'suno', 62],
    ].map(([id, model_name, display_name, icon_type, sort_order]) => ({
      id,
      model_name,
      display_name,
      provider: 'runninghub',
      model_type: 'audio',
      icon_type,
      capabilities: ['audio_generation'],
      is_active: true,
      is_default: false,
      sort_order,
      billing: billing('per_call', 10, 0, 1),
    })),
    {
      id: 1201,
      model_name: 'retired-model',
      display_name: '已下线模型',
      provider: 'gsrai',
      model_type: 'drawing',
      capabilities: ['text2img'],
      is_active: false,
      is_default: false,
      sort_order: 90,
      billing: billing('param', 10, 5, 1),
    },
  ];
}

function seedTaskTypes() {
  const rows = [
    [1, 'main_image', '超能主图', 'drawing', 1.2, 1006],
    [2, 'main_poster', '主图海报', 'drawing', 1, null],
    [3, 'drawing', '全能绘图|绘图生成', 'drawing', 1, null],
    [4, 'all_power_drawing', '全能绘图|提交绘图', 'drawing', 1, null],
    [5, 'image_analysis', '图片分析', 'language', 1, 1006],
    [6, 'creative', '绘图引擎|创意拓展', 'language', 1, 1006],
    [7, 'inpaint', '重绘', 'drawing', 1, null],
    [8, 'white_background', '白底图生成|生成白底图', 'drawing', 1, null],
    [9, 'image_to_video', '商品视频|图生视频', 'video', 1, null],
    [10, 'model_tryon', '模特与展示', 'drawing', 1, null],
    [11, 'product_fusion', '智能融图', 'drawing', 1, null],
    [12, 'outpaint', '扩图', 'drawing', 1, null],
    [13, 'text_generation', '文本生成', 'language', 1, 1006],
    [14, 'model_library', '模特系统|生成模特', 'drawing', 1, null],
    [15, 'video_clone_analysis', '商品视频|视频复刻分析', 'language', 1, 1007],
    [16, 'tts_speech', '商品视频|口播语音', 'audio', 1, null],
    [17, 'music_generation', '商品视频|背景音乐', 'audio', 1, null],
    [18, 'detail_page_analyze', '超能详情|AI分析', 'language', 1, 1007],
    [19, 'detail_page_generate', '超能详情|生成详情页', 'drawing', 1, 1002],
    [20, 'detail_page_inspiration', '详情页-灵感|生成详情页', 'drawing', 1, 1002],
    // The pages whose task types the service bills like any drawing: their buttons show a price.
    [21, 'detail_replica', '详情页-复刻|生成复刻详情页', 'drawing', 1, null],
    [22, 'detail_replace', '详情页-替换|生成替换详情页', 'drawing', 1, null],
    [23, 'feature_image', '买家秀|生成买家秀', 'drawing', 1, null],
  ];
  return rows.map(([id, task_id, task_name, primary_model_type, level_multiplier, llm_model_id]) => ({
    id,
    task_id,
    task_name,
    description: '',
    primary_model_type,
    is_active: true,
    billing_mode: 'param',
    base_cost: 10,
    per_k_cost: 5,
    level_multiplier,
    llm_model_id,
    lock_model: false,
    billing_rule_id: null,
  }));
}

const FUNCTION_ENTRY_KEYS = [
  'all_power_drawing',
  'main_image',
  'main_poster',
  'detail_page',
  'detail_inspiration',
  'detail_replica',
  'detail_replace',
  'model_tryon',
  'product_fusion',
  'feature_image',
  'white_background',
  // The product-video page's switch under the registry's name, the one the administrators' page writes
  // (the menu's own key "video" opens it too; one switch per page, so switching it off closes the entry).
  'image_to_video',
  'model_library',
  // The super detail page's model switches: locked when an administrator sets `allow_user_select` false.
  'detail_page_generate',
  'detail_page_analyze',
];

/** Accounts beyond the two that tests sign in with, so the admin lists page and filters for real. */
export const BUYER_COUNT = 1100;

/** Many accounts sharing one password hash (hashing each would slow every start of the stand-in). */
function seedBuyers(count, firstId) {
  const password = hashPassword('buyer123');
  return Array.from({ length: count }, (_, i) => {
    const n = String(i + 1).padStart(4, '0');
    const user = seedUser(firstId + i, 'buyer' + n, null, {
      nickname: '买家' + n,
      phone: '137' + n.padStart(8, '0'),
      createdAt: new Date(Date.UTC(2026, 0, 2) + i * 60000).toISOString(),
    });
    user.password = password;
    user.points.balance = 100 + (i % 50) * 10;
    user.points.resourcePack = i % 7 === 0 ? 500 : 0;
    return user;
  });
}

function seedUser(id, username, password, extra) {
  return {
    id,
    username,
    password: password === null ? null : hashPassword(password),
    nickname: username,
    phone: '',
    email: '',
    avatar: '',
    isAdmin: false,
    createdAt: '2026-01-01T00:00:00Z',
    lastLoginAt: null,
    points: {
      balance: 5000,
      resourcePack: 0,
      monthlyQuota: 0,
      monthlyConsumed: 0,
      planType: 'free',
      planExpires: '',
      planStart: '',
    },
    ...extra,
  };
}

/**
 * The plans for sale in the field names the interface reads. `rechargeOptions` travels in every form a
 * service has been seen to store it: a list, a JSON text, a JSON text of a JSON text and comma text.
 */
function seedPlans() {
  return [
    {
      id: 1,
      name: '翎币充值',
      description: '自由充值翎币，按量使用',
      planType: 'topup',
      monthlyPrice: '0',
      includedPoints: 0,
      payType: 'both',
      badge: '推荐',
      badgeColor: 'red',
      rechargeOptions: JSON.stringify(JSON.stringify([100, 200, 500])),
      defaultRecharge: 100,
      discountRate: 0.01,
      pointsPerYuan: 25,
      isActive: true,
    },
    {
      id: 2,
      name: '月度会员',
      description: '每月赠送翎币',
      planType: 'monthly',
      monthlyPrice: '99',
      yearPrice: '999',
      includedPoints: 3000,
      payType: 'wechat',
      rechargeOptions: [],
      isActive: true,
    },
    {
      id: 3,
      name: '年度会员',
      planType: 'yearly',
      monthlyPrice: '0',
      yearPrice: '999',
      includedPoints: 40000,
      payType: 'both',
      isActive: true,
    },
    {
      id: 4,
      name: '资源包',
      planType: 'resource_pack',
      monthlyPrice: '49',
      includedPoints: 2000,
      payType: 'alipay',
      rechargeOptions: '100,200',
      isActive: true,
    },
    {
      id: 5,
      name: '企业版',
      planType: 'enterprise',
      monthlyPrice: '1999',
      includedPoints: 100000,
      rechargeOptions: '[1000]',
      isActive: true,
    },
    {
      id: 6,
      name: '旧版套餐',
      planType: 'monthly',
      monthlyPrice: '19',
      includedPoints: 100,
      isActive: false,
    },
  ];
}

/** The health report of GET /system/status while no test has set another. */
export function healthyReport() {
  const ok = (label, message, extra = {}) => ({ status: 'ok', label, message, latency_ms: 3, ...extra });
  return {
    overall: 'ok',
    summary: '所有服务运行正常',
    celery_mode: 'celery',
    checks: {
      database: ok('数据库', '连接正常'),
      redis: ok('Redis', '连接正常'),
      celery: ok('任务队列', '2 个 Worker 在线', { workers: [{ name: 'worker-1', active_tasks: 0 }] }),
      beat: ok('调度器', '运行中'),
      async_submitter: ok('异步提交器', '运行中'),
      backend: ok('后端服务', '运行中'),
      disk: ok('磁盘', '可用 80%'),
      cos_garbage: {
        status: 'ok',
        label: '对象存储垃圾',
        message: '无需清理',
        bucket: 'stand-in',
        region: 'local',
        garbage_objects: 0,
        garbage_size: '0 B',
        referenced_temp_objects: 0,
        prefixes: [],
      },
      provider_gsrai: {
        status: 'ok',
        label: '服务商 GSRAI',
        message: '可用',
        providers: [{ name: 'GSRAI', status: 'ok', message: '', models: ['nano-banana-2'] }],
      },
    },
  };
}

/** What tests can set (`POST /__stand-in/settings` merges into it). */
/** A system template of five nodes in a row (system templates are neither changed nor deleted). */
function systemWorkflowTemplate() {
  const labels = ['上传商品图', '商品分析', '生成主图', '人工审核', '导出'];
  const nodes = labels.map((label, i) => ({ id: `n${i + 1}`, label, type: i === 3 ? 'manual' : 'task' }));
  const edges = nodes.slice(1).map((n, i) => ({ id: `e${i + 1}`, source: nodes[i].id, target: n.id }));
  return {
    id: 100,
    name: '电商主图工作流',
    description: '从商品图到审核后的电商主图，全流程五个节点',
    category: '电商主图',
    tags: ['电商', '主图', '快速'],
    nodes,
    edges,
    isSystem: true,
    usageCount: 12,
  };
}

export function defaultSettings() {
  return {
    /** `gateway_type` of GET /orders/plans. */
    gatewayType: 'wechat',
    /**
     * The storyboard answer fixture (a file of tests/fixtures/storyboard) a language task of each analysis
     * kind answers, over the intact defaults of lib/storyboardAnswers.mjs.
     */
    storyboardFixtures: {},
    /** Orders are created without `qr_url` (the page then asks GET /orders/{id}/qr). */
    omitQr: false,
    /** Pays every new order by itself after this many milliseconds (0: never). */
    payAfterMs: 0,
    /** The payment websocket: "open", "refuse" (the upgrade is refused) or "close" (closed at once). */
    paymentSocket: 'open',
    /** GET /usage/billing-records answers its payload under `data`. */
    billingUnderData: false,
    /** PUT /users/profile answers the whole profile instead of the changed fields. */
    profileReplyWhole: false,
    systemStatus: healthyReport(),
    /** Replies of POST /system/restart/{target} and /system/clear/{target} by target (default success). */
    actionReplies: {},
    updateInfo: { current_version: '0.1.0' },
    updateCheck: { version: '0.1.0', date: '', body: '', download_url: '', history: [] },
    /** Connectivity tests of models fail: true for every model, or a list of model ids. */
    modelTestsFail: false,
    /** POST /prompts/optimize and the creative expansion answer empty texts. */
    emptyPromptAnswers: false,
    /** GET /tasks/records also answers the records grouped per user. */
    recordGroups: false,
    /** Started and advanced workflow runs are PAUSED instead of RUNNING. */
    pauseWorkflows: false,
    /** Time an export record takes from pending to completed. */
    exportDurationMs: 300,
    /** Finished clips (image_to_video) have no sound track. */
    silentClips: false,
  };
}

export function createState(options = {}) {
  const sellerPassword = options.sellerPassword ?? process.env.STAND_IN_SELLER_PASSWORD ?? 'seller123';
  const adminPassword = options.adminPassword ?? process.env.STAND_IN_ADMIN_PASSWORD ?? 'admin123';
  const users = [
    seedUser(1, 'seller', sellerPassword, {
      nickname: '演示卖家',
      email: 'seller@example.test',
      phone: '13800000001',
    }),
    seedUser(2, 'admin', adminPassword, { nickname: '管理员', email: 'admin@example.test', isAdmin: true }),
    ...seedBuyers(BUYER_COUNT, 3),
  ];
  return {
    users,
    nextUserId: 3 + BUYER_COUNT,
    sessions: new Map(), // token -> user id
    loginFailures: new Map(), // username -> {count, until}
    captchas: new Map(), // key -> {x, verified}
    resetTokens: new Map(), // token -> user id
    models: seedModels(),
    taskTypes: seedTaskTypes(),
    functionEntries: Object.fromEntries(FUNCTION_ENTRY_KEYS.map((k) => [k, { is_open_to_users: true }])),
    presets: [
      { id: 1, name: '简约白底', code: 'minimal', category: 'style', prompt: 'clean white background' },
      { id: 2, name: '节日氛围', code: 'festival', category: 'style', prompt: 'festive mood' },
    ],
    presetCategories: [
      { id: 1, name: '服饰鞋包', code: 'apparel' },
      { id: 2, name: '', code: 'digital' },
    ],
    // Public announcements and administrator alerts ({id, title, content, level, type, createdAt}); none
    // by default, so no banner covers the pages of other suites. Tests seed them.
    announcements: [],
    adminAlerts: [],
    plans: seedPlans(),
    orders: [],
    nextOrderId: 1,
    workflowTemplates: [
      {
        id: 1,
        name: '主图流程',
        description: '从商品图到主图',
        category: 'ecommerce',
        tags: ['主图'],
        nodes: [],
        edges: [],
        isSystem: false,
        usageCount: 0,
      },
      systemWorkflowTemplate(),
    ],
    nextTemplateId: 2,
    workflows: [],
    nextWorkflowId: 1,
    exports: [],
    nextExportId: 1,
    promptTemplateFunctions: [
      {
        id: 1,
        functionKey: 'drawing_engine',
        functionName: '绘图引擎',
        templates: [
          {
            id: 11,
            templateName: '默认',
            templateKey: 'default',
            userPromptTemplate: '{{prompt}}',
            systemPrompt: '你是绘图助手',
            isDefault: true,
            createdAt: '2026-01-01T00:00:00Z',
            updatedAt: '2026-01-01T00:00:00Z',
          },
        ],
      },
      {
        // Templates under each alternative field name the interface reads (name, content).
        id: 2,
        functionKey: 'white_background',
        functionName: '白底图生成',
        templates: [
          {
            id: 21,
            templateName: '标准白底图',
            userPromptTemplate: '纯白背景，商品居中，保留真实阴影',
            systemPrompt: '你是电商修图师',
            isDefault: true,
            createdAt: '2026-02-01T00:00:00Z',
            updatedAt: '2026-02-02T00:00:00Z',
          },
          { id: 22, name: '柔光白底', prompt: '柔和漫射光，白色无缝背景' },
          { id: 23, templateKey: 'shadow-only', systemPrompt: '只保留投影的白底' },
          { id: 24 },
        ],
      },
      {
        // The gallery's white-background tool reads its templates under this key.
        id: 3,
        functionKey: 'generate_white_bg',
        functionName: '生成白底图',
        templates: [
          {
            id: 31,
            templateName: 'White studio',
            userPromptTemplate: 'pure white studio background, product centred',
            isDefault: true,
          },
        ],
      },
    ],
    uploads: new Map(), // name -> {type, bytes}
    nextUploadId: 1,
    tasks: new Map(), // id -> task
    nextTaskId: 1000,
    batches: new Map(),
    nextBatchId: 1,
    /** How a submitted task behaves: time to finish and whether it fails. */
    taskBehaviour: { durationMs: 300, fail: false, errorMessage: '生成失败', resultFormat: 'png' },
    /**
     * Behaviour of drawing tasks by their `position_id` (set pages): {durationMs, fail, errorMessage,
     * base64, brokenUrl (an address that fails to download), refuse (+ status, detail), dropReply}.
     */
    positionBehaviour: new Map(),
    /** Scripted answers of the language tasks, a queue per task type, taken one per submitted task. */
    answerQueues: new Map(), // task type -> [answer text]
    taskFailures: [], // {taskType, after, times, stage, errorMessage}
    taskTypeCounts: new Map(),
    generatedMedia: new Map(), // file name -> {type, bytes}
    /** Every narration and music made, in order: {taskId, kind "speech" | "music", frequency, seconds}. */
    sounds: [],
    composeRequests: [],
    /** Task types reported as switched off or on in /task-types/available, over the types' own state. */
    taskAvailability: {},
    /** What each generated result file was drawn for, by file name (the metadata the service can tell). */
    generatedMetadata: new Map(),
    requests: [], // the last requests seen, for tests
    outpaints: [], // size and pads of every outpainting
    drawings: [], // bodies of the product scene drawings (main_poster, feature_image, white_background)
    inpaints: [], // mask size, white area and white box of every inpainting
    materialsCreated: [], // bodies of POST /materials/create
    presignedUploads: [], // names handed out by POST /upload/presigned-url
    billingRecords: [], // {id, userId, createdAt, kind, pointsCost, pointsRefunded, taskId, taskType, metadata}
    nextBillingId: 1,
    /** Restarts and clears that administrators asked for, as "restart:celery", "clear:garbage". */
    systemActions: [],
    settings: defaultSettings(),
  };
}

export function findUser(state, pred) {
  return state.users.find(pred);
}

export function publicUser(user) {
  return {
    id: user.id,
    username: user.username,
    nickname: user.nickname,
    phone: user.phone,
    email: user.email,
    avatar: user.avatar,
    isAdmin: user.isAdmin,
  };
}
