// The post-process page against the stand-in: an extended canvas goes out at its new size with a hosted
// source, a card waits for its task however long it takes, a ninth card drops the oldest, and a page left
// mid-run shows that run again when it comes back.
import { act } from 'react';
import { App as AntApp } from 'antd';
import { MemoryRouter } from 'react-router-dom';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useStore } from '@core/session/store';
import { click, render, typeInto, type Rendered } from '@test/render';
import { pointClientAt, requestsTo, startSignedIn, standInForFile } from '@test/taskHarness';
import PostProcess from './PostProcess';

let service: Awaited<ReturnType<typeof startSignedIn>>;
let page: Rendered;
const PNG =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=';

standInForFile((s) => (service = s));
beforeEach(async () => {
  await pointClientAt(service);
  service.switches.reset();
  Object.assign(service.state.taskBehaviour, { durationMs: 100, fail: false, scheduleMs: [] });
  useStore.setState({ runningTasks: [], currentProject: null });
  page = await renderPage();
});
afterEach(async () => {
  vi.useRealTimers();
  await page.unmount();
});

const renderPage = () =>
  render(
    <AntApp>
      <MemoryRouter>
        <PostProcess />
      </MemoryRouter>
    </AntApp>,
  );
const $ = (sel: string) => page.container.querySelector(sel) as HTMLElement | null;
const radio = (label: string) =>
  [...page.container.querySelectorAll('.ant-radio-button-wrapper')].find((e) => e.textContent === label);
const cards = () => [...page.container.querySelectorAll('[data-testid="pp-card"]')] as HTMLElement[];

/** One step of a wait: 20 ms of the page's work, or on a fake clock half a second of it and a turn for replies. */
const realStep = () => act(async () => new Promise((r) => setTimeout(r, 20)));
const fakeStep = () =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(500);
    await new Promise((r) => setImmediate(r));
  });

/** Lets the page work (effects, timers, replies) until the probe holds. */
async function until(probe: () => boolean, timeoutMs = 30000, step = realStep) {
  const end = Date.now() + timeoutMs;
  while (!probe()) {
    if (Date.now() > end) throw new Error('condition not met in time');
    await step();
  }
}

async function submitWith(source: string) {
  await typeInto($('input[data-testid="pp-image-url"]'), source);
  await click($('[data-testid="pp-submit"]'));
}

describe('the post-process page', () => {
  it('extends a 1024×1024 canvas by 256 left and right to 1536×1024 with a hosted source', async () => {
    await click(radio('扩展画布'));
    await typeInto(
      $('[data-testid="pp-extend-left"] input') ?? $('input[data-testid="pp-extend-left"]'),
      '256',
    );
    await typeInto(
      $('[data-testid="pp-extend-right"] input') ?? $('input[data-testid="pp-extend-right"]'),
      '256',
    );
    expect($('[data-testid="pp-resolution-preview"]')?.textContent).toContain('扩展后 1536×1024');
    await submitWith(PNG);
    await until(() => requestsTo(service, '/tasks/submit/outpaint').length === 1);
    const body = requestsTo(service, '/tasks/submit/outpaint')[0].body;
    expect(body).toMatchObject({ width: 1536, height: 1024, extend_left: 256, extend_right: 256 });
    expect(body.image_url).toMatch(/\/api\/v1\/media\/uploads\//);
  });

  it('waits for a task that finishes after 8 s and shows 已完成', { timeout: 30000 }, async () => {
    // The page and the stand-in share a fake clock moved on by hand: the task outlasts the socket's
    // window and the first polls without 8 s of real waiting.
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    service.state.taskBehaviour.scheduleMs = [8000];
    await submitWith(PNG);
    await until(() => cards().length === 1, 30000, fakeStep);
    expect(cards()[0].dataset.status).toBe('queued');
    await until(() => cards()[0].dataset.status === 'success', 20000, fakeStep);
    expect(cards()[0].textContent).toContain('已完成');
  });

  it('keeps eight cards: a ninth submission drops the oldest', { timeout: 30000 }, async () => {
    service.state.taskBehaviour.durationMs = 60000;
    for (let i = 1; i <= 9; i++) {
      await typeInto($('input[data-testid="pp-image-url"]'), PNG);
      await click($('[data-testid="pp-submit"]'));
      await until(() => !!cards()[0]?.textContent?.includes('后期结果 ' + i));
    }
    const names = cards().map((c) => c.querySelector('[data-testid="pp-card-name"]')?.textContent);
    expect(names).toEqual([9, 8, 7, 6, 5, 4, 3, 2].map((n) => '后期结果 ' + n));
  });

  it('submits the source still on screen again at a second press', { timeout: 30000 }, async () => {
    service.state.taskBehaviour.durationMs = 60000;
    await submitWith(PNG);
    await until(() => cards().length === 1);
    await click($('[data-testid="pp-submit"]'));
    await until(() => cards().length === 2);
    expect(($('input[data-testid="pp-image-url"]') as HTMLInputElement).value).toBe(PNG);
  });

  it(
    'shows again, and once only, a run it was left during before its reply came',
    { timeout: 120000 },
    async () => {
      // The task is held at the service until the page is back.
      const behaviour = service.state.taskBehaviour as { hold?: boolean };
      behaviour.hold = true;
      try {
        await submitWith(PNG);
        // Left at once: the reply finds no page (nor does the task's end).
        await page.unmount();
        // Back once the reply has come while away: the ledger holds the service's task, no placeholder.
        await until(() =>
          useStore
            .getState()
            .runningTasks.some(
              (t) => t.savePlan?.page === '/postprocess' && !String(t.id).startsWith('pending-'),
            ),
        );
        page = await renderPage();
        await until(() => cards().length === 1);
        expect(cards()[0].dataset.status).toBe('queued');
        expect(cards()[0].textContent).toContain('后期结果 1');
        for (const t of service.state.tasks.values()) (t as { finishNow?: () => void }).finishNow?.();
      } finally {
        behaviour.hold = false;
      }
      await until(() => cards()[0].dataset.status === 'success', 60000);
      // Shown once: the next return starts empty, as the page always does.
      await page.unmount();
      page = await renderPage();
      await act(async () => new Promise((r) => setTimeout(r, 300)));
      expect(cards()).toHaveLength(0);
    },
  );
});
