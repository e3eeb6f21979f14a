import { afterEach, describe, expect, it, vi } from 'vitest';
import { clearAllCache } from '@core/catalogue/models-config';
import { debugDump, hotkeyAction, installGlobalHotkeys } from './globalHotkeys';

const key = (k: string, mods: Partial<KeyboardEventInit> = {}) =>
  new KeyboardEvent('keydown', { key: k, cancelable: true, ...mods });

describe('hot keys', () => {
  it.each([
    ['F12', {}, 'devtools'],
    ['F5', {}, 'reload'],
    ['r', { ctrlKey: true }, 'reload'],
    ['r', { metaKey: true }, 'reload'],
    ['R', { ctrlKey: true, shiftKey: true }, null],
    ['r', {}, null],
    ['F9', {}, 'clearCacheAndReload'],
    ['F10', {}, 'dump'],
  ])('%s %o', (k, mods, want) => {
    expect(hotkeyAction(key(k, mods))).toBe(want);
  });

  let remove: (() => void) | undefined;
  afterEach(() => remove?.());

  it('reloads with the default prevented, also from a text field; Ctrl+Shift+R is left alone', () => {
    const reload = vi.fn();
    remove = installGlobalHotkeys({ reload, clearCache: vi.fn(), notify: vi.fn() });
    const input = document.body.appendChild(document.createElement('input'));
    for (const e of [
      key('F5', { bubbles: true }),
      key('r', { ctrlKey: true, bubbles: true }),
      key('r', { metaKey: true, bubbles: true }),
    ]) {
      input.dispatchEvent(e);
      expect(e.defaultPrevented).toBe(true);
    }
    const shifted = key('R', { ctrlKey: true, shiftKey: true, bubbles: true });
    input.dispatchEvent(shifted);
    expect([reload.mock.calls.length, shifted.defaultPrevented]).toEqual([3, false]);
    input.remove();
  });

  it('F9 removes exactly the amq_cache_ entries, then reloads', () => {
    localStorage.setItem('amq_cache_models', '1');
    localStorage.setItem('amq_cache_', '2');
    localStorage.setItem('amq_token', 't');
    localStorage.setItem('modelConfigs', '[]');
    localStorage.setItem('x_amq_cache_y', '3');
    const order: string[] = [];
    remove = installGlobalHotkeys({
      reload: () => order.push('reload:' + localStorage.length),
      clearCache: () => {
        clearAllCache();
        order.push('cleared');
      },
      notify: vi.fn(),
    });
    window.dispatchEvent(key('F9'));
    expect(order).toEqual(['cleared', 'reload:3']);
    expect(Object.keys(localStorage).sort()).toEqual(['amq_token', 'modelConfigs', 'x_amq_cache_y']);
  });

  it('F10 outside the host reports the failure', async () => {
    const notify = vi.fn();
    remove = installGlobalHotkeys({ reload: vi.fn(), clearCache: vi.fn(), notify });
    window.dispatchEvent(key('F10'));
    await vi.waitFor(
      () => expect(notify).toHaveBeenCalledWith('error', '保存失败: not running inside the desktop host'),
      { timeout: 20000 },
    );
  });
});

describe('diagnostic dump', () => {
  it('writes four lines, the address without query and fragment, the root cut at 200 characters', () => {
    const dump = debugDump({
      href: 'ambermoor://localhost/login?x=1#/reset-password?token=secret',
      userAgent: 'UA/1',
      hostObject: false,
      rootHtml: 'x'.repeat(250),
    });
    expect(dump.split('\n')).toEqual([
      'URL: ambermoor://localhost/login',
      'UserAgent: UA/1',
      'Desktop host API: false',
      'root: ' + 'x'.repeat(200),
    ]);
    expect(dump).not.toContain('secret');
    expect(
      debugDump({ href: 'http://a/b', userAgent: '', hostObject: true, rootHtml: null }).split('\n')[3],
    ).toBe('root: null');
  });
});
