import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  FILTERED_CONSOLE_WARNINGS,
  installConsoleFilter,
  isReloadNavigation,
  runReloadCheck,
} from './bootstrap';
import {
  KEPT_LOCAL_KEYS,
  PAGE_LOCAL_KEYS,
  PAGE_SESSION_PREFIXES,
  RELOAD_FLAG_KEY,
} from '@core/shop/usePageMemory';

afterEach(() => vi.restoreAllMocks());

describe('reload detection', () => {
  it.each([
    ['reload', true],
    ['navigate', false],
    ['back_forward', false],
  ])('navigation type %s counts as a reload: %s', (type, expected) => {
    vi.spyOn(performance, 'getEntriesByType').mockReturnValue([{ type } as unknown as PerformanceEntry]);
    expect(isReloadNavigation()).toBe(expected);
  });

  it('reads a failing navigation-timing query as no reload', () => {
    vi.spyOn(performance, 'getEntriesByType').mockImplementation(() => {
      throw new Error('not supported');
    });
    expect(isReloadNavigation()).toBe(false);
    expect(runReloadCheck()).toBe(false);
  });
});

describe('the reload check', () => {
  // Session keys with every page prefix, plus keys that are not page state.
  const pageSessionKeys = PAGE_SESSION_PREFIXES.map((p) => `${p}field`);
  const keptSession = ['amq_login_redirect', 'someOther:key', 'xpm_not_a_prefix'];
  const keptLocal = [
    'amq_token',
    'amq_user_info',
    'amq_current_project',
    'amq_projects',
    'amq_last_prompt',
    'modelConfigs',
  ];

  function seed() {
    for (const k of [...pageSessionKeys, ...keptSession]) sessionStorage.setItem(k, 'v');
    for (const k of [...PAGE_LOCAL_KEYS, ...keptLocal]) localStorage.setItem(k, 'v');
  }

  it('after a reload clears exactly the page keys and sets the reload flag', () => {
    seed();
    const log = vi.spyOn(console, 'log').mockImplementation(() => undefined);
    expect(runReloadCheck(() => true)).toBe(true);
    expect(pageSessionKeys.filter((k) => sessionStorage.getItem(k) !== null)).toEqual([]);
    // The running-task list stays, so a second reload before the store writes again loses no task.
    expect(PAGE_LOCAL_KEYS.filter((k) => localStorage.getItem(k) !== null)).toEqual(KEPT_LOCAL_KEYS);
    expect(keptSession.filter((k) => sessionStorage.getItem(k) === null)).toEqual([]);
    expect(keptLocal.filter((k) => localStorage.getItem(k) === null)).toEqual([]);
    expect(sessionStorage.getItem(RELOAD_FLAG_KEY)).toBe('1');
    expect(log).toHaveBeenCalledWith('[App] F5 检测，已清除所有页面持久化（统一 pageReset）');
    expect(PAGE_LOCAL_KEYS).toHaveLength(9);
    expect(PAGE_SESSION_PREFIXES).toHaveLength(17);
  });

  it('on a normal start leaves everything in place', () => {
    seed();
    expect(runReloadCheck(() => false)).toBe(false);
    expect(pageSessionKeys.every((k) => sessionStorage.getItem(k) === 'v')).toBe(true);
    expect(PAGE_LOCAL_KEYS.every((k) => localStorage.getItem(k) === 'v')).toBe(true);
    expect(sessionStorage.getItem(RELOAD_FLAG_KEY)).toBeNull();
  });
});

describe('console filter', () => {
  it('drops calls carrying a filtered library warning in any argument and passes the rest', () => {
    const seen: unknown[][] = [];
    const target = { error: (...args: unknown[]) => seen.push(args) } as unknown as Console;
    installConsoleFilter(target);
    target.error('Warning: %s', `x ${FILTERED_CONSOLE_WARNINGS[2]} y`);
    target.error(new Error(FILTERED_CONSOLE_WARNINGS[0]));
    target.error('[App] real failure', 42);
    expect(seen).toEqual([['[App] real failure', 42]]);
  });
});
