import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import {
  findModel,
  getModelAlias,
  getModelOptions,
  getModelsByCapability,
  getSizeOptions,
  getUiModel,
  hasCapability,
  isGptImageModel,
  isKnownCapability,
  isOneKOnlyModel,
  normalizeCapability,
  setCache,
  getCache,
  toUiModel,
  type ModelConfig,
} from './models-config';
import { defaultDrawingChoice, toStoreModel, TASK_TYPES_UNREACHABLE_TEXT } from './catalogueLoad';
import { calculateTaskCost } from './costEstimator';
import { createAppStore, useStore } from '@core/session/store';
import { startStandIn, tokenFor, type StandIn } from '@test/standIn';

const storeModels = (list: ModelConfig[]) => localStorage.setItem('modelConfigs', JSON.stringify(list));

describe('lookups over the stored catalogue', () => {
  const list: ModelConfig[] = [
    {
      id: 3,
      model_name: 'c',
      display_name: 'C 模型',
      model_type: 'drawing',
      sort_order: 2,
      capabilities: ['text2img'],
    },
    {
      id: 1,
      model_name: 'a',
      alias: '甲',
      model_type: 'image',
      sort_order: 2,
      capabilities: [{ capability: 'image_analysis' }],
    },
    { id: 2, model_name: 'b', brand_alias: '乙', model_type: 'drawing', capabilities: ['text2img'] },
    {
      id: 4,
      model_name: 'hidden',
      display_name: '隐藏',
      model_type: 'drawing',
      visibility_mode: 'private',
      sort_order: 0,
    },
    { id: 5, model_name: 'v', model_type: 'video', sort_order: 1 },
    { id: 6, model_name: 'n', model_type: 'drawing', sort_order: 1 },
  ];

  it('image options take drawing and image records, hidden ones excluded, by sort order then id', () => {
    storeModels(list);
    expect(getModelOptions('image').map((o) => [o.value, o.label])).toEqual([
      ['6', '未命名'],
      ['1', '甲'],
      ['3', 'C 模型'],
      ['2', '乙'],
    ]);
    expect(getModelOptions('image', true)[0].value).toBe('4');
    expect(getModelOptions('video').map((o) => o.value)).toEqual(['5']);
  });

  it('capability lists match texts and capability objects on public records', () => {
    storeModels(list);
    expect(getModelsByCapability('text2img').map((o) => o.label)).toEqual(['C 模型', 'b']);
    expect(getModelsByCapability('image_analysis').map((o) => o.value)).toEqual(['1']);
  });

  it('finds a record by any name or id, public records first', () => {
    storeModels([
      { id: 9, model_name: 'dup', visibility_mode: 'private' },
      { id: 10, model_name: 'x', alias: 'dup' },
    ]);
    expect(findModel(' dup ')?.id).toBe(10);
    expect(findModel('9')?.id).toBe(9);
    expect(findModel('')).toBeUndefined();
    expect(getUiModel('9')).toBeUndefined();
    expect(getUiModel('9', true)?.id).toBe('dup');
  });

  it('setModelConfigs writes the alias map and counts versions', () => {
    const store = createAppStore();
    vi.spyOn(console, 'log').mockImplementation(() => undefined);
    store.getState().setModelConfigs([
      { id: 1, model_name: 'a', alias: '甲', display_name: 'A' },
      { id: 2, model_name: 'b', display_name: 'B', brand_alias: '乙' },
      { id: 3, model_name: 'c', brand_alias: '丙' },
    ]);
    expect(store.getState().modelConfigVersion).toBe(1);
    expect([
      getModelAlias('1'),
      getModelAlias('a'),
      getModelAlias('b'),
      getModelAlias(3),
      getModelAlias('zz'),
    ]).toEqual(['甲', '甲', 'B', '丙', undefined]);
    store.getState().setModelConfigs([]);
    expect(store.getState().modelConfigVersion).toBe(2);
    expect(getModelAlias('a')).toBe('甲'); // an empty list leaves the map alone
  });
});

describe('capability vocabulary', () => {
  it.each([
    [['text_to_image'], 'text2img', true],
    ['Image_Understanding', 'image_analysis', true],
    [[{ capability: 'upscaler' }], 'image_upscale', true],
    [['img2img'], 'text2img', false],
    [42, 'text2img', false],
  ])('hasCapability(%j, %s) = %s', (caps, tag, want) => {
    expect(hasCapability(caps, tag)).toBe(want);
  });

  it('normalises aliases and knows the vocabulary', () => {
    expect(normalizeCapability(' Video ')).toBe('video_analysis');
    expect(normalizeCapability('speech')).toBe('tts');
    expect(isKnownCapability('text2image')).toBe(true);
    expect(isKnownCapability('removebg')).toBe(true);
    expect(isKnownCapability('teleport')).toBe(false);
  });
});

describe('size configuration of a UI model', () => {
  const rec = (param_definitions: unknown, request_mapping: Record<string, string> = {}): ModelConfig =>
    ({ id: 1, model_name: 'm', param_definitions, request_mapping }) as ModelConfig;

  it.each([
    [
      'ratio options without pixel sizes, 1:1 first and auto last',
      rec([{ name: 'ratio', options: ['16:9', '1024x1024', '1:1'] }]),
      {
        mode: 'ratio-resolution',
        ratios: ['1:1', '16:9', 'auto'],
        resolutions: ['1K', '2K', '4K'],
        freeInput: false,
      },
    ],
    [
      'object options and 3:4 second',
      rec([
        {
          name: 'aspectRatio',
          options: [{ value: '9:16' }, { value: '3:4' }, { value: 'auto' }, { value: '1:1' }, { value: '' }],
        },
        { name: 'imageSize', options: ['1K', '2K'] },
      ]),
      { mode: 'ratio-resolution', ratios: ['1:1', '3:4', '9:16', 'auto'], resolutions: ['1K', '2K'] },
    ],
    [
      'a ratio parameter without options',
      rec([{ name: 'ratio' }]),
      { mode: 'ratio-resolution', ratios: ['1:1', '3:4', '16:9', '9:16', '4:3', 'auto'] },
    ],
    [
      'width counts only when the request maps it',
      rec([{ name: 'ratio' }, { name: 'width' }, { name: 'height' }], { width: 'w_px' }),
      {
        freeInput: true,
        supportedParams: ['ratio', 'width'],
        freeInputLimit: { minSize: 256, maxSize: 4096, step: 64 },
      },
    ],
    [
      'fixed size options',
      rec([{ name: 'size', options: [{ label: '方形', value: '1024x1024' }, '768x1024'] }]),
      {
        mode: 'fixed-options',
        options: [
          { label: '方形', value: '1024x1024' },
          { label: '768x1024', value: '768x1024' },
        ],
        freeInput: false,
      },
    ],
    [
      'a width parameter alone',
      rec([{ name: 'width' }, { name: 'steps', supported: false }], { width: 'width' }),
      {
        mode: 'free-input',
        freeInput: true,
        freeInputLimit: { minSize: 256, maxSize: 2048, step: 64 },
        supportedParams: ['width'],
      },
    ],
    ['no parameters', rec(undefined), { mode: 'free-input', freeInput: true, supportedParams: [] }],
  ])('%s', (_name, record, want) => {
    expect(toUiModel(record)?.sizeConfig).toMatchObject(want);
  });

  it('maps submit fields and extra parameters; no model name gives nothing', () => {
    const ui = toUiModel({
      id: 2,
      model_name: 'gen',
      model_type: 'audio',
      request_mapping: { prompt_template: 'text', negPrompt: 'neg', aspectRatio: 'ar', n: 'count' },
      extra_params: { quality: 'hd', model: 'other' },
    });
    expect(ui).toMatchObject({
      id: 'gen',
      name: '未命名',
      type: 'image',
      provider: 'cloud',
      sortOrder: 99,
      capabilities: [],
      submitFields: { prompt: 'text', negPrompt: 'neg', ratio: 'ar', quantity: 'count' },
      extraParams: { quality: 'hd', model: 'gen' },
    });
    expect(toUiModel({ id: 3 })).toBeUndefined();
  });
});

describe('1K-only models and size options', () => {
  it.each([
    ['gpt-image-2 of gsrai', 'gpt-image-2', true],
    ['a vip name', 'gpt-image-2-vip', false],
    ['memefast/ key without a record', 'memefast/gpt-image-2', true],
    ['another provider', 'openai-gpt', false],
    ['a base address naming the provider', 'edit-g-image', true],
    ['the special name', 'gemini-3.1-flash-lite-image', true],
    ['an unknown plain key', 'gpt-image-2-unknown', false],
  ])('%s', (_name, key, oneK) => {
    storeModels([
      { id: 1, model_name: 'gpt-image-2', provider: 'gsrai' },
      { id: 2, model_name: 'gpt-image-2-vip', provider: 'gsrai' },
      { id: 3, model_name: 'openai-gpt', provider: 'openai' },
      { id: 4, model_name: 'edit-g-image', provider: 'other', base_url: 'https://api.memefast.example' },
      { id: 5, model_name: 'gemini-3.1-flash-lite-image', provider: 'google' },
    ]);
    expect(isOneKOnlyModel(key)).toBe(oneK);
    const opts = getSizeOptions(key);
    expect(opts.forcedResolution).toBe(oneK ? '1K' : null);
    expect(opts.resolutionOptions.map((o) => o.disabled)).toEqual([false, oneK, oneK]);
    expect(opts.ratioOptions).toHaveLength(14);
  });

  it('a vip model is still gpt-image-like', () => {
    storeModels([{ id: 2, model_name: 'gpt-image-2-vip', provider: 'gsrai' }]);
    expect(isGptImageModel('gpt-image-2-vip')).toBe(true);
    expect(isGptImageModel('')).toBe(false);
  });
});

describe('store form of service models', () => {
  it('keeps real zero prices and the visibility, and gives both field names', () => {
    const m = toStoreModel({
      id: 8,
      model_name: 'free',
      model_type: 'drawing',
      visibility_mode: 'private',
      billing: { mode: 'param', base_cost: 0, per_k_cost: 0, premium_multiplier: 0 },
      description: '免费',
      unknown_field: 'dropped',
    });
    expect(m).toMatchObject({
      modelName: 'free',
      modelType: 'drawing',
      base_cost: 0,
      baseCost: 0,
      per_k_cost: 0,
      premium_multiplier: 1,
    });
    expect(m.visibility_mode).toBe('private');
    expect(m.description).toBe('免费');
    expect(m.unknown_field).toBeUndefined();
    // Converting twice changes nothing, so a cached converted list reads the same.
    expect(toStoreModel(m)).toEqual(m);
    expect(toStoreModel({ id: 9, model_name: 'x' })).toMatchObject({
      billing_mode: 'param',
      base_cost: 10,
      per_k_cost: 5,
      capabilities: [],
    });
  });
});

describe('the drawing model chosen by the system initialisation', () => {
  const models: ModelConfig[] = [
    { id: 1001, model_name: 'nano-banana-2' },
    { id: 1002, model_name: 'gpt-image-2' },
    { id: 1003, model_name: 'not-in-matrix' },
  ];
  const matrix = { 'nano-banana-2': ['text2img'], 'gpt-image-2': ['text2img'] };
  const config = { default_model: 'nano-banana-2' };
  it.each([
    ['a valid choice stays', '1002', config, null],
    ['no choice takes the default', '', config, '1001'],
    ['an id the service does not list', '4242', config, '1001'],
    ['a model the matrix does not know', '1003', config, '1001'],
    ['a stored name is not an id', 'gpt-image-2', config, '1001'],
    ['a default no model carries stays a name', '', { default_model: 'future-model' }, 'future-model'],
    ['without a default nothing changes', '', {}, null],
  ])('%s', (_name, selected, cfg, want) => {
    expect(defaultDrawingChoice(selected, models, matrix, cfg)).toBe(want);
  });
});

describe('response cache', () => {
  it('expires entries after their ttl', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    setCache('k', { a: 1 }, 1000);
    expect(getCache('k')).toEqual({ a: 1 });
    vi.setSystemTime(Date.now() + 1001);
    expect(getCache('k')).toBeNull();
    expect(localStorage.getItem('amq_cache_k')).toBeNull();
    vi.useRealTimers();
  });
});

describe('loading from the service', () => {
  let service: StandIn;
  beforeAll(async () => {
    service = await startStandIn();
    vi.spyOn(console, 'log').mockImplementation(() => undefined);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  });
  afterAll(async () => {
    vi.restoreAllMocks();
    await service.close();
  });
  const signIn = async () => {
    const token = await tokenFor(service);
    localStorage.setItem('amq_token', token);
    useStore.setState({
      token,
      taskTypeConfigs: [],
      modelConfigs: [],
      systemModelConfigs: [],
      initError: null,
      systemInitialized: false,
      selectedDrawingModel: '',
    });
  };

  it('system initialisation fills the store, converts the models and picks the default drawing model', async () => {
    await signIn();
    await expect(useStore.getState().fullSystemInit()).resolves.toBe(true);
    const s = useStore.getState();
    expect(s.systemInitialized).toBe(true);
    expect(s.capabilityMatrix['nano-banana-2']).toEqual(['text2img', 'img2img']);
    expect(s.selectedDrawingModel).toBe('1001');
    expect(localStorage.getItem('amq_selected_drawing_model')).toBe('1001');
    expect(s.modelConfigs.find((m) => m.id === 1009)).toMatchObject({ base_cost: 0, per_k_cost: 0 });
    // A model the service hides stays out of ordinary lists.
    expect(getModelOptions('image').map((o) => o.value)).not.toContain('1010');
    expect(localStorage.getItem('amq_points_balance')).toBe(String(s.pointsBalance));
  });

  it('an unreachable service falls back to the built-in models but reports the failure', async () => {
    await signIn();
    service.switches.set({ path: '/admin/models/system/init', drop: true, times: 1 });
    await expect(useStore.getState().fullSystemInit()).resolves.toBe(false);
    const s = useStore.getState();
    expect(s.systemInitialized).toBe(true);
    expect(s.systemModelConfigs).toHaveLength(8);
    expect(s.modelConfigs).toEqual([]);
    expect(s.initError).toMatch(/^系统初始化失败: /);
  });

  it('without a token the initialisation is skipped', async () => {
    useStore.setState({ token: null });
    await expect(useStore.getState().fullSystemInit()).resolves.toBe(false);
    expect(useStore.getState().initError).toBe('未登录，跳过系统初始化');
  });

  it('the sign-in load stores both lists, and an unreachable service with no task types says so', async () => {
    await signIn();
    const { loadCatalogueOnSignIn } = await import('@core/session/store');
    await loadCatalogueOnSignIn();
    expect(useStore.getState().taskTypeConfigs.length).toBeGreaterThan(0);
    expect(useStore.getState().modelConfigs.map((m) => m.id)).not.toContain(1201);
    expect(useStore.getState().initError).toBe('');

    await signIn();
    localStorage.removeItem('amq_cache_taskTypeConfigs');
    localStorage.removeItem('amq_cache_modelConfigs');
    service.switches.set({ path: '/task-types', drop: true, times: 1 });
    await loadCatalogueOnSignIn();
    expect(useStore.getState().initError).toBe(TASK_TYPES_UNREACHABLE_TEXT);
  });

  it('both sign-in loads store the same prices, whichever finishes last', async () => {
    // GPT Image 2 bills per call at 40: one 4K image is 40 points (the default prices would give 25).
    const estimate = () => calculateTaskCost('drawing', { drawingModelId: 1002, resolution: '4K' }).total;
    const { loadCatalogueOnSignIn } = await import('@core/session/store');
    for (const order of ['init last', 'sign-in load last']) {
      await signIn();
      localStorage.removeItem('amq_cache_modelConfigs');
      if (order === 'init last') {
        await loadCatalogueOnSignIn();
        await useStore.getState().fullSystemInit();
      } else {
        await useStore.getState().fullSystemInit();
        await loadCatalogueOnSignIn();
      }
      expect([order, estimate()]).toEqual([order, 40]);
    }
    // The cached list the next sign-in applies first is in the store form too.
    await signIn();
    const { loadCatalogueOnSignIn: again } = await import('@core/session/store');
    service.switches.set({ path: '/admin/models', drop: true, times: 1 });
    await again();
    expect(estimate()).toBe(40);
  });

  it('reload answers the detail of a failed request', async () => {
    await signIn();
    service.switches.set({ path: '/admin/models', status: 503, detail: '模型服务维护中', times: 1 });
    await expect(useStore.getState().reloadTaskTypeConfigs()).resolves.toBe(false);
    expect(useStore.getState().initError).toBe('重新加载任务类型配置失败: 模型服务维护中');
    await expect(useStore.getState().reloadTaskTypeConfigs()).resolves.toBe(true);
    useStore.setState({ token: null });
    await expect(useStore.getState().reloadTaskTypeConfigs()).resolves.toBe(false);
    expect(useStore.getState().initError).toBe('未登录，无法重新加载任务类型配置');
  });
});
