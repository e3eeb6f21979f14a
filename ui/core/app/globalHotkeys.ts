// The window's hot keys: F12 web inspector, F5 and Ctrl/⌘+R reload, F9 cache clearing and reload, F10 the
// diagnostic dump to "debug_log.txt" on the user's desktop. The listener also fires while typing.
import {
  hasFrameworkGlobal,
  isDesktopShell,
  resolveDirectory,
  saveTextFile,
  toggleDevtools,
} from '@core/host';
import { errorMessageText } from '@core/service/errors';

export type HotkeyAction = 'devtools' | 'reload' | 'clearCacheAndReload' | 'dump';

/** Which action a key press asks for; Ctrl+Shift+R (upper-case letter) is not the page's. */
export function hotkeyAction(e: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey'>): HotkeyAction | null {
  if (e.key === 'F12') return 'devtools';
  if (e.key === 'F5' || (e.key === 'r' && (e.ctrlKey || e.metaKey))) return 'reload';
  if (e.key === 'F9') return 'clearCacheAndReload';
  if (e.key === 'F10') return 'dump';
  return null;
}

export interface DumpInput {
  href: string;
  userAgent: string;
  hostObject: boolean;
  /** The root element's inner HTML, or null without a root element. */
  rootHtml: string | null;
}

/**
 * The dump's four lines. The page address is written without its query and fragment: a reset link carries
 * its token there, and the file lies on the desktop in the clear.
 */
export function debugDump({ href, userAgent, hostObject, rootHtml }: DumpInput): string {
  const address = href.split(/[?#]/)[0];
  return [
    'URL: ' + address,
    'UserAgent: ' + userAgent,
    'Desktop host API: ' + String(hostObject),
    'root: ' + (rootHtml === null ? 'null' : rootHtml.slice(0, 200)),
  ].join('\n');
}

export const DUMP_FILE_NAME = 'debug_log.txt';

/** Writes the dump into the desktop folder through the host; rejects outside the host. */
export async function writeDebugDump(content: string): Promise<string> {
  if (!isDesktopShell()) throw new Error('not running inside the desktop host');
  const path = await resolveDirectory('desktop', DUMP_FILE_NAME);
  await saveTextFile({ path, content });
  return path;
}

export interface HotkeyDeps {
  reload(): void;
  clearCache(): void;
  notify(kind: 'success' | 'error', text: string): void;
}

/** Installs the key listener on the window; answers the function that removes it. */
export function installGlobalHotkeys(deps: HotkeyDeps): () => void {
  const onKey = (e: KeyboardEvent) => {
    const action = hotkeyAction(e);
    if (action === 'devtools') {
      void toggleDevtools().catch(() => undefined);
    } else if (action === 'reload') {
      e.preventDefault();
      deps.reload();
    } else if (action === 'clearCacheAndReload') {
      deps.clearCache();
      deps.reload();
    } else if (action === 'dump') {
      const root = document.getElementById('root');
      const content = debugDump({
        href: window.location.href,
        userAgent: navigator.userAgent,
        hostObject: hasFrameworkGlobal(),
        rootHtml: root ? root.innerHTML : null,
      });
      writeDebugDump(content).then(
        () => deps.notify('success', '调试信息已保存到桌面 ' + DUMP_FILE_NAME),
        (err) => deps.notify('error', '保存失败: ' + errorMessageText(err, '', { other: 'string' })),
      );
    }
  };
  window.addEventListener('keydown', onKey);
  return () => window.removeEventListener('keydown', onKey);
}
