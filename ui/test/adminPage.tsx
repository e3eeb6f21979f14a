// The admin console's page tests: the stand-in with the administrator signed in, the page mounted in the
// UI kit's app frame under a token and the toasts it showed.
import { App as AntApp, ConfigProvider } from 'antd';
import type { ReactNode } from 'react';
import { afterAll, afterEach, beforeAll, vi } from 'vitest';
import { render, type Rendered } from './render';
import { startStandIn, tokenFor, type StandIn } from './standIn';

export interface AdminPage {
  /** The stand-in of the suite (started before its first case). */
  readonly service: StandIn;
  /** The administrator's token. */
  readonly adminToken: string;
  /** The texts of the toasts shown since the page was mounted (cleared after each case). */
  readonly shown: Set<string>;
  toasts(): string[];
  toasted(text: string): boolean;
  /** Mounts the page inside the UI kit's frame, signed in with the token (the administrator's unless given). */
  mount(node: ReactNode, token?: string): Promise<void>;
  /** Unmounts the page within a case (to mount it again). */
  unmount(): Promise<void>;
}

/**
 * Registers the suite's hooks: the stand-in started and the administrator signed in once; after each case
 * the toasts forgotten, the stand-in's switches reset, spies restored and the page unmounted.
 */
export function adminPage(): AdminPage {
  let service: StandIn;
  let adminToken = '';
  let view: Rendered | null = null;
  const shown = new Set<string>();
  const watcher = new MutationObserver(() => {
    for (const n of document.querySelectorAll('.ant-message-notice')) shown.add(n.textContent ?? '');
  });

  beforeAll(async () => {
    service = await startStandIn();
    adminToken = await tokenFor(service, 'admin', 'admin123');
  });
  afterAll(() => service.close());
  afterEach(async () => {
    watcher.disconnect();
    shown.clear();
    service.switches.reset();
    vi.restoreAllMocks();
    await view?.unmount();
    view = null;
    document.body.innerHTML = '';
  });

  return {
    get service() {
      return service;
    },
    get adminToken() {
      return adminToken;
    },
    shown,
    toasts: () => [...shown],
    toasted: (text) => [...shown].some((s) => s.includes(text)),
    async mount(node, token = adminToken) {
      watcher.observe(document.body, { childList: true, subtree: true, characterData: true });
      localStorage.setItem('amq_token', token);
      view = await render(
        <ConfigProvider>
          <AntApp>{node}</AntApp>
        </ConfigProvider>,
      );
    },
    async unmount() {
      await view?.unmount();
      view = null;
    },
  };
}
