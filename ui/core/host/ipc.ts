// The desktop host's page-side calling interface. The host injects `window.__AMBERMOOR_IPC__` before any
// page script runs; its presence is how the interface knows that it runs inside the desktop host.

export interface InvokeOptions {
  /**
   * The command answers raw bytes: when the host offers its loopback call endpoint, the call goes there
   * (calls with byte arguments always do), where large replies travel fast.
   */
  bytesReply?: boolean;
}

export interface HostIpc {
  /** Calls a host command; resolves with the JSON value (or a Uint8Array for raw bytes), rejects with the error text. */
  invoke(cmd: string, args?: unknown, options?: InvokeOptions): Promise<unknown>;
  /** Registers a page callback that the host can run by id; `once` drops it after the first run. */
  transformCallback(cb: (payload: unknown) => void, once?: boolean): number;
  /** Forgets a callback registered with transformCallback. */
  unregisterCallback(id: number): void;
  /** The address of a local file through the host's asset scheme. */
  convertFileSrc(path: string, protocol?: string): string;
}

declare global {
  interface Window {
    __AMBERMOOR_IPC__?: HostIpc;
  }
}

export function hostIpc(): HostIpc | undefined {
  return typeof window === 'undefined' ? undefined : window.__AMBERMOOR_IPC__;
}

/** True when the page runs inside the desktop host (the host's calling interface is present). */
export function isDesktopShell(): boolean {
  return hostIpc() !== undefined;
}

/**
 * Whether the host exposes the framework's global page object (`window.__TAURI__`). This host never
 * defines it, so what depends on it (the framework's updater) stays idle.
 */
export function hasFrameworkGlobal(): boolean {
  return typeof window !== 'undefined' && (window as { __TAURI__?: unknown }).__TAURI__ !== undefined;
}

/** The address of a local file through the host's asset scheme; an empty text outside the host. */
export function convertFileSrc(path: string): string {
  return hostIpc()?.convertFileSrc(path) ?? '';
}

/**
 * Calls a host command by name (native or framework); rejects when the page does not run inside the host.
 * Only the typed commands of this room call it (see commands.ts).
 */
export function hostCall<T = unknown>(cmd: string, args?: object, options?: InvokeOptions): Promise<T> {
  const ipc = hostIpc();
  if (!ipc) return Promise.reject(new Error('not running inside the desktop host'));
  return (options ? ipc.invoke(cmd, args ?? {}, options) : ipc.invoke(cmd, args ?? {})) as Promise<T>;
}

export interface HostEvent<T> {
  event: string;
  id: number;
  payload: T;
}

/** Listens to a host event of the window "main"; resolves with the function that stops listening. */
export async function listen<T>(
  event: string,
  handler: (e: HostEvent<T>) => void,
): Promise<() => Promise<void>> {
  const ipc = hostIpc();
  if (!ipc) throw new Error('not running inside the desktop host');
  const handlerId = ipc.transformCallback((payload) => handler(payload as HostEvent<T>));
  const eventId = await ipc.invoke('plugin:event|listen', {
    event,
    target: { kind: 'WebviewWindow', label: 'main' },
    handler: handlerId,
  });
  return async () => {
    ipc.unregisterCallback(handlerId);
    await ipc.invoke('plugin:event|unlisten', { event, eventId });
  };
}

/** Event the host sends when the user asks to close the window "main" while a page listener exists. */
export const CLOSE_REQUESTED_EVENT = 'window:close-requested';
