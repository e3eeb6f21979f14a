import { beforeEach, describe, expect, it, vi } from 'vitest';
import {
  ANALYSIS_COST_KEY,
  DEFAULT_AB_KEYS,
  defaultMainImageState,
  generationEstimateInput,
  MAIN_IMAGE_STATE_KEY,
  nominalSize,
  prepareMainImageState,
  readMainImageState,
  resetMainImagePage,
  resetMainImageStoreForTests,
  restorePageSlice,
  useMainImageStore,
} from './state';
import { USER_SELLING_POINTS_KEY } from './styleVocabulary';

const defaults = defaultMainImageState();
const store = (value: unknown) =>
  localStorage.setItem(MAIN_IMAGE_STATE_KEY, typeof value === 'string' ? value : JSON.stringify(value));

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  resetMainImageStoreForTests();
});

describe('restorePageSlice', () => {
  it.each<[string, unknown, string, unknown, unknown]>([
    ['nothing stored', undefined, 'results', [], []],
    ['a member absent', {}, 'customNegative', '', ''],
    ['a stored list for a list', { results: [{ id: 'a' }] }, 'results', [], [{ id: 'a' }]],
    ['a non-list for a list', { results: { id: 'a' } }, 'results', [], []],
    ['a scalar', { selectedIndex: 3 }, 'selectedIndex', 0, 3],
    [
      'one level of overlay, undefined skipped',
      { copy: { mainTitle: 'T', cta: undefined } },
      'copy',
      { mainTitle: '', cta: 'c' },
      { mainTitle: 'T', cta: 'c' },
    ],
    ['a stored null object', { product: null }, 'product', { image: null }, null],
  ])('%s', (_, stored, name, fallback, expected) => {
    expect(restorePageSlice(stored, name, fallback)).toEqual(expected);
  });
});

describe('reading the stored state', () => {
  it('gives the defaults on a parse error', () => {
    store('{broken');
    expect(readMainImageState()).toEqual(defaults);
  });

  it('restores the default strategies under a stored custom prompt', () => {
    store({ output: { userPrompt: '保温杯' } });
    expect(readMainImageState().output).toEqual({
      ...defaults.output,
      abKeys: [...DEFAULT_AB_KEYS],
      userPrompt: '保温杯',
    });
  });

  it('takes a one-field director whole, and a non-list results as []', () => {
    store({ strategy: { director: { scene: 'gradient' } }, results: 'x' });
    const state = readMainImageState();
    expect(state.strategy.director).toEqual({ scene: 'gradient' });
    expect(state.strategy.platforms).toEqual(['generic']);
    expect(state.results).toEqual([]);
  });

  it('restores generating as false', () => {
    store({ generating: true, customNegative: 'blur' });
    expect(readMainImageState()).toMatchObject({ generating: false, customNegative: 'blur' });
  });
});

describe('the store across visits', () => {
  it('writes the whole state after every change, also while no page shows it', () => {
    prepareMainImageState();
    useMainImageStore.getState().patchProduct({ sellingPoints: ['A'] });
    const stored = JSON.parse(localStorage.getItem(MAIN_IMAGE_STATE_KEY)!);
    expect(Object.keys(stored).sort()).toEqual(Object.keys(defaults).sort());
    expect(stored.product.sellingPoints).toEqual(['A']);
  });

  it('starts over after a reload: studio keys and every main_image_ key go, other keys stay', () => {
    store({ customNegative: 'x' });
    localStorage.setItem(ANALYSIS_COST_KEY, '3');
    localStorage.setItem('amq_reference_images', '[]');
    localStorage.setItem('main_image_tpl_mine', 't');
    localStorage.setItem('main_image_custom_templates', '[]');
    localStorage.setItem(USER_SELLING_POINTS_KEY, '[]');
    sessionStorage.setItem('__nav_reload_flag__', '1');
    prepareMainImageState();
    expect(useMainImageStore.getState().customNegative).toBe('');
    expect(sessionStorage.getItem('__nav_reload_flag__')).toBeNull();
    expect(Object.keys(localStorage).filter((k) => k !== MAIN_IMAGE_STATE_KEY)).toEqual([
      USER_SELLING_POINTS_KEY,
    ]);
  });

  it('resets to the defaults, keeps the user mappings and reloads', () => {
    prepareMainImageState();
    useMainImageStore.getState().setMembers({ customNegative: 'x', selectedIndex: 2, generating: true });
    localStorage.setItem('main_image_tpl_mine', 't');
    localStorage.setItem(USER_SELLING_POINTS_KEY, '[{"label":"a","keywords":[],"visual":""}]');
    sessionStorage.setItem('mainImage:externalProductImage', 'http://x/a.png');
    const reload = vi.fn();
    resetMainImagePage(reload);
    expect(reload).toHaveBeenCalledOnce();
    const { customNegative, selectedIndex, generating } = useMainImageStore.getState();
    expect({ customNegative, selectedIndex, generating }).toEqual({
      customNegative: '',
      selectedIndex: 0,
      generating: false,
    });
    expect(Object.keys(localStorage)).toEqual([USER_SELLING_POINTS_KEY]);
    expect(sessionStorage.getItem('mainImage:externalProductImage')).toBeNull();
  });
});

describe('estimates', () => {
  it.each([
    ['no sizeValue: one size at 1024 × 1024', {}, { count: 4, width: 1024, height: 1024 }],
    ['a reported 16:9', { sizeValue: { ratio: '16:9' } }, { count: 4, width: 1024, height: 576 }],
    ['auto', { sizeValue: { ratio: 'auto' } }, { count: 4, width: 1024, height: 1024 }],
    [
      'multi-size with two ratios',
      { multiSizeEnabled: true, multiSizeRatios: ['1:1', '9:16'] },
      { count: 8, width: 1024, height: 1024 },
    ],
    ['multi-size without ratios', { multiSizeEnabled: true }, { count: 4, width: 1024, height: 1024 }],
    ['no strategy counts as one', { abKeys: [] }, { count: 1, width: 1024, height: 1024 }],
  ])('%s', (_, output, expected) => {
    expect(generationEstimateInput({ ...defaults.output, ...output })).toEqual(expected);
  });

  it('keeps the table of nominal sizes', () => {
    expect(nominalSize('3:4')).toEqual({ width: 768, height: 1024 });
    expect(nominalSize('constructor')).toEqual({ width: 1024, height: 1024 });
  });
});
