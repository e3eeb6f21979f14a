// A production page's tests against the stand-in with the seller signed in and a shop folder on disk: the
// stand-in and the fake host once per file; before each case the client pointed at the stand-in, the
// poller and the store fresh, a new shop folder current and every task held running; after each case the
// page unmounted and the stand-in's switches reset.
import { act, type ReactNode } from 'react';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, beforeEach } from 'vitest';
import { useStore } from '@core/session/store';
import { pollRunningTasks, resetTaskPollerState } from '@core/tasks/taskPoller';
import { installFakeHost, type FakeHost } from './fakeHost';
import { render, type Rendered } from './render';
import { keepSignedIn, pointClientAt, startSignedIn } from './taskHarness';

type Service = Awaited<ReturnType<typeof startSignedIn>>;

export interface ShopPage {
  readonly service: Service;
  readonly host: FakeHost;
  /** The case's shop folder (a new one each case). */
  readonly shopRoot: string;
  /** The case's toasts. */
  readonly toasts: Array<{ type: string; content: string }>;
  /** The texts of the case's toasts. */
  toasted(): string[];
  /** Renders the page; it is unmounted when the case ends. */
  show(node: ReactNode): Promise<Rendered>;
  /** Unmounts the page within a case (to show it again). */
  unmount(): Promise<void>;
  /** The ids of the stand-in's tasks of a type, oldest first. */
  taskIds(type: string): number[];
  /** Ends these tasks in the stand-in and lets the poller report them. */
  finish(ids: Array<string | number>): Promise<void>;
  /** Ends every drawing task the stand-in holds and lets the poller report them. */
  finishDrawings(): Promise<void>;
}

/** Registers the hooks; `fresh` resets the page's own state before each case. */
export function shopPage(shop: { id: number; name: string }, fresh?: (service: Service) => void): ShopPage {
  let service: Service;
  let host: FakeHost;
  let view: Rendered | null = null;
  let toasts: Array<{ type: string; content: string }> = [];
  let shopRoot = '';

  keepSignedIn();
  beforeAll(async () => {
    service = await startSignedIn();
    host = installFakeHost();
  });
  afterAll(async () => {
    host.dispose();
    await service.close();
  });
  beforeEach(async () => {
    ({ toasts } = await pointClientAt(service));
    resetTaskPollerState();
    await useStore.getState().fullSystemInit();
    shopRoot = join(host.dir, 'shop-' + Date.now());
    useStore.setState({ runningTasks: [], currentProject: { ...shop, rootPath: shopRoot } });
    fresh?.(service);
    service.state.taskBehaviour.durationMs = 600000;
    service.state.drawings.length = 0;
  });
  afterEach(async () => {
    await view?.unmount();
    view = null;
    service.switches.reset();
    await act(async () => new Promise((r) => setTimeout(r, 50)));
  });

  return {
    get service() {
      return service;
    },
    get host() {
      return host;
    },
    get shopRoot() {
      return shopRoot;
    },
    get toasts() {
      return toasts;
    },
    toasted: () => toasts.map((t) => t.content),
    async show(node) {
      view = await render(node);
      return view;
    },
    async unmount() {
      await view?.unmount();
      view = null;
    },
    taskIds: (type) =>
      [...service.state.tasks.values()]
        .filter((t: any) => t.taskType === type)
        .map((t: any) => t.id as number),
    async finish(ids) {
      for (const id of ids) service.state.tasks.get(id).finishNow();
      await act(() => pollRunningTasks());
    },
    finishDrawings() {
      return this.finish(service.state.drawings.map((d: any) => d.taskId));
    },
  };
}
