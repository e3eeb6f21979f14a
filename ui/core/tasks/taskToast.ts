// Toasts of the task runtime, which also runs outside any page (the global poller): through the page's
// message interface when the layout has registered one, else through the UI kit's static messages.
import { useStore } from '@core/session/store';

export type ToastType = 'success' | 'warning' | 'error' | 'info';

export interface ToastOptions {
  /** A new toast with the same key replaces the previous one. */
  key?: string;
  /** Seconds. */
  duration?: number;
}

export function showToast(type: ToastType, content: string, options: ToastOptions = {}): void {
  const args: Record<string, unknown> = { content };
  if (options.key !== undefined) args.key = options.key;
  if (options.duration !== undefined) args.duration = options.duration;
  try {
    const api = useStore.getState().messageApi as unknown as Record<
      ToastType,
      (a: unknown) => unknown
    > | null;
    if (api && typeof api[type] === 'function') {
      api[type](args);
      return;
    }
  } catch {
    // Fall through to the static messages.
  }
  import('antd')
    .then(({ message }) => message.open({ type, ...args } as any))
    .catch(() => console.info('[toast]', type, content));
}
