// What runs once per document load before the application mounts: the reload check that forgets every
// page's working state, and the console filter for a few library warnings.
import { keepReloadSnapshot, pageReset } from '@core/shop/usePageMemory';

/** True when the browser reports that this document was loaded by a reload. Failures read as false. */
export function isReloadNavigation(): boolean {
  try {
    const entries = performance.getEntriesByType('navigation') as PerformanceNavigationTiming[];
    if (entries.length > 0) return entries[0].type === 'reload';
    // Older engines only have the deprecated navigation record (type 1 is a reload).
    const legacy = (performance as unknown as { navigation?: { type?: number } }).navigation;
    return legacy?.type === 1;
  } catch {
    return false;
  }
}

export const RELOAD_LOG_LINE = '[App] F5 检测，已清除所有页面持久化（统一 pageReset）';

/**
 * After a reload every page's persisted working state goes (session keys with the page prefixes and
 * "pm_", the page-state, reference-image, analysis-cost and running-task keys) and the reload flag is set.
 * The stores have already read their state, so running tasks are written back at their next change; the
 * values of the local page-state keys and of the session keys pages keep across a reload are held for
 * their pages to take once.
 */
export function runReloadCheck(isReload: () => boolean = isReloadNavigation): boolean {
  let reload = false;
  try {
    reload = isReload();
  } catch {
    reload = false;
  }
  if (!reload) return false;
  keepReloadSnapshot();
  pageReset();
  console.log(RELOAD_LOG_LINE);
  return true;
}

/** Library warnings that say nothing about this program; console.error drops calls that contain them. */
export const FILTERED_CONSOLE_WARNINGS: readonly string[] = [
  'findDOMNode is deprecated',
  '[antd: compatible]',
  'Static function can not consume context',
];

function argText(arg: unknown): string {
  if (typeof arg === 'string') return arg;
  if (arg instanceof Error) return `${arg.name}: ${arg.message}`;
  try {
    return String(arg);
  } catch {
    return '';
  }
}

let consoleFilterInstalled = false;

export function installConsoleFilter(target: Console = console): void {
  if (target === console && consoleFilterInstalled) return;
  if (target === console) consoleFilterInstalled = true;
  const original = target.error.bind(target);
  target.error = (...args: unknown[]) => {
    if (args.some((a) => FILTERED_CONSOLE_WARNINGS.some((w) => argText(a).includes(w)))) return;
    original(...args);
  };
}
