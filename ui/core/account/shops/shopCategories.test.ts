// The shop list's categories are asked for once, with the page's module, and its first mount takes that
// answer; a later mount asks again, and a failed early ask reaches its taker.
import { beforeEach, describe, expect, it, vi } from 'vitest';

const getPresetCategories = vi.fn();
vi.mock('@core/service/api/presets', () => ({ getPresetCategories }));

beforeEach(() => {
  vi.resetModules();
  getPresetCategories.mockReset();
});

describe('shop categories', () => {
  it('the route starts one request that the first mount takes; the next mount asks anew', async () => {
    getPresetCategories.mockResolvedValue([{ id: 1, name: '服饰' }, { id: 2, code: 'food' }, { id: 3 }]);
    const { shopsManifest } = await import('./manifest');
    const { shopCategories } = await import('./shopCategories');
    const page = shopsManifest.routes![0].load();
    expect(getPresetCategories).toHaveBeenCalledTimes(1);
    await page;
    await expect(shopCategories()).resolves.toEqual([
      { label: '服饰', value: '服饰' },
      { label: 'food', value: 'food' },
      { label: '3', value: '3' },
    ]);
    expect(getPresetCategories).toHaveBeenCalledTimes(1);
    await shopCategories();
    expect(getPresetCategories).toHaveBeenCalledTimes(2);
  });

  it('a failed early request is the taker’s to see, and starting twice asks once', async () => {
    getPresetCategories.mockRejectedValueOnce(new Error('offline'));
    const { shopCategories, startShopCategories } = await import('./shopCategories');
    startShopCategories();
    startShopCategories();
    await expect(shopCategories()).rejects.toThrow('offline');
    expect(getPresetCategories).toHaveBeenCalledTimes(1);
  });
});
