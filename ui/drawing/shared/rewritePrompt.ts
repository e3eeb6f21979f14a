// A paid rewrite of a drawing page's prompt (the creative polish, the creative expansion).
import type { App as AntApp } from 'antd';
import { errorMessageText } from '@core/service/errors';
import { refreshBalance } from '@kit/drawing';

export interface PromptRewrite {
  message: ReturnType<typeof AntApp.useApp>['message'];
  setBusy: (busy: boolean) => void;
  /** The rewritten prompt; an empty text when the service gave none. */
  ask: () => Promise<string>;
  apply: (text: string) => void;
  doneText: string;
  /** What an empty answer shows, and how. */
  empty: { kind: 'warning' | 'error'; text: string };
  /** What a failure shows when it gives no reason of its own. */
  failText: string;
}

/**
 * Asks for the rewritten prompt while the page shows it busy: a text is applied, shown as done and the
 * balance read again; an empty answer shows its notice; a failure shows its reason (a thrown text or value
 * gives none).
 */
export async function rewritePrompt(r: PromptRewrite): Promise<void> {
  r.setBusy(true);
  try {
    const text = await r.ask();
    if (text) {
      r.apply(text);
      r.message.success(r.doneText);
      await refreshBalance();
    } else {
      r.message[r.empty.kind](r.empty.text);
    }
  } catch (e) {
    r.message.error(errorMessageText(e, r.failText, { detail: 'text', strings: false }));
  } finally {
    r.setBusy(false);
  }
}
