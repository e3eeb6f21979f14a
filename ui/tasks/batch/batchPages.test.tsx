// The batch and records pages against the stand-in: a batch goes out as one request with each item's own
// values, its own running task is followed by its progress (never batch-polled), the open batch is polled
// at 0, 3, 6, 9, 19 and 29 s until it completes (fake timers), and call records stay the caller's.
import { act } from 'react';
import { App as AntApp, ConfigProvider } from 'antd';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { useStore } from '@core/session/store';
import { pollRunningTasks, resetTaskPollerState } from '@core/tasks/taskPoller';
import { submitTask } from '@core/tasks/unifiedSubmit';
import { render, type Rendered } from '@test/render';
import { nextTurn, untilPasses } from '@test/finders';
import { SELLER_TOKEN, keepSignedIn, pointClientAt, requestsTo, startSignedIn } from '@test/taskHarness';
import BatchTasks from './BatchTasks';
import Tasks from '../records/Tasks';

let service: Awaited<ReturnType<typeof startSignedIn>>;
let view: Rendered | null = null;

keepSignedIn();
beforeAll(async () => {
  service = await startSignedIn();
  await pointClientAt(service);
});
afterAll(() => service.close());
afterEach(async () => {
  await view?.unmount();
  view = null;
  vi.useRealTimers();
  useStore.setState({ runningTasks: [], userInfo: null });
  service.state.taskBehaviour.durationMs = 300;
});

/** Waits in real time (a fake clock stands still) until a check passes. */
const until = (check: () => void, ms = 15000) => untilPasses(check, ms, nextTurn);

const text = () => document.body.textContent ?? '';
const wrap = (node: React.ReactNode) => (
  <ConfigProvider>
    <AntApp>{node}</AntApp>
  </ConfigProvider>
);

async function submitBatch(prompts: string[]): Promise<{ batch_id: number; task_ids: number[] }> {
  const res = await fetch(service.url + '/api/v1/tasks/submit/batch', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: 'Bearer ' + SELLER_TOKEN },
    body: JSON.stringify({ batch_name: prompts.join('+'), items: prompts.map((prompt) => ({ prompt })) }),
  });
  return res.json();
}

describe('batch submission', { timeout: 60000 }, () => {
  it('sends one request with each item’s own values; the batch’s task follows its progress, never batch-polled', async () => {
    service.state.taskBehaviour.durationMs = 60000;
    const result = await submitTask({
      taskType: 'drawing',
      prompt: '橘猫',
      batchName: '两张',
      batchItems: [
        { prompt: '橘猫', width: 1024, height: 1280, model: 'nano-banana-2', negative_prompt: '模糊' },
        { prompt: '客厅', width: 1920, height: 1080, model: 'nano-banana-1' },
      ],
    });
    const [post] = requestsTo(service, '/tasks/submit/batch');
    expect(requestsTo(service, '/tasks/submit/batch')).toHaveLength(1);
    expect(post.body.batch_name).toBe('两张');
    expect(post.body.items).toEqual([
      expect.objectContaining({
        taskType: 'drawing',
        prompt: '橘猫',
        width: 1024,
        height: 1280,
        negative_prompt: '模糊',
      }),
      expect.objectContaining({
        taskType: 'drawing',
        prompt: '客厅',
        width: 1920,
        height: 1080,
        model: 'nano-banana-1',
      }),
    ]);
    expect(post.body.items[1]).not.toHaveProperty('negative_prompt');
    const children = useStore.getState().runningTasks;
    expect(children.map((t) => [t.id, t.prompt])).toEqual(
      result.taskIds!.map((id, i) => [id, ['橘猫', '客厅'][i]]),
    );

    const batchId = result.batchId!;
    useStore.getState().addRunningTask({
      id: batchId,
      taskNo: 'BATCH-' + batchId,
      taskType: 'batch',
      prompt: '橘猫',
      status: 'queued',
      submittedAt: Date.now(),
    });
    resetTaskPollerState();
    await pollRunningTasks();
    const batchTask = () => useStore.getState().runningTasks.find((t) => t.taskType === 'batch')!;
    await until(() => expect(requestsTo(service, `/tasks/batch/${batchId}/status`)).toHaveLength(1));
    for (const r of requestsTo(service, '/tasks/batch-poll')) expect(r.body.ids).not.toContain(batchId);
    expect(batchTask().status).toBe('queued');
    for (const id of result.taskIds!) service.state.tasks.get(id).finishNow();
    await pollRunningTasks();
    await until(() => expect(batchTask().status).toBe('success'));
  });
});

describe('batch list', { timeout: 60000 }, () => {
  it('polls the open batch at 0, 3, 6, 9, 19 and 29 s until it completes, one batch open at a time', async () => {
    service.state.taskBehaviour.durationMs = 3600000;
    const first = await submitBatch(['一', '二']);
    await submitBatch(['三']);
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    view = await render(wrap(<BatchTasks />));
    await act(async () => void vi.advanceTimersByTime(0));
    const statusReads = () => requestsTo(service, `/tasks/batch/${first.batch_id}/status`).length;
    const cardOf = (name: string) =>
      [...document.querySelectorAll('[data-testid="batch-card"]')].find((c) =>
        c.textContent?.includes(name),
      )!;
    const toggle = (name: string) =>
      act(async () =>
        [...cardOf(name).querySelectorAll('a')].find((a) => /详情/.test(a.textContent ?? ''))!.click(),
      );
    await until(() => expect(cardOf('一+二') && cardOf('三')).toBeTruthy());

    // Each read is timed from the reply to the one before: the clock moves on only once the page has
    // taken the reply and set its next timer.
    const timeouts = vi.spyOn(globalThis, 'setTimeout');
    const scheduled = () => timeouts.mock.calls.filter(([, ms]) => ms === 3000 || ms === 10000).length;
    await toggle('一+二');
    await until(() => expect(text()).toContain('任务 #2'));
    await until(() => expect(scheduled()).toBe(1));
    expect(statusReads()).toBe(1);
    for (const [advance, reads] of [
      [3000, 2],
      [3000, 3],
      [3000, 4],
      [3000, 4],
      [7000, 5],
      [10000, 6],
    ] as const) {
      await act(async () => void vi.advanceTimersByTime(advance));
      await until(() => expect(statusReads()).toBe(reads));
      await until(() => expect(scheduled()).toBe(reads));
    }
    await until(() => expect(text()).toContain('进行中 0'));
    // The list stops answering: the header of the open batch follows its progress, not the list row,
    // and the sub-tasks are read again with it.
    service.switches.set({ path: '/tasks/batch/list', status: 500, detail: '列表暂不可用' });
    expect(cardOf('一+二').querySelector('.ant-card-head')?.textContent).toContain('排队中');
    for (const id of first.task_ids) service.state.tasks.get(id).finishNow();
    await act(async () => void vi.advanceTimersByTime(10000));
    await until(() => expect(statusReads()).toBe(7));
    await until(() =>
      expect(document.querySelector('[data-testid="open-batch"]')?.textContent).toContain('完成 2'),
    );
    await until(() => expect(cardOf('一+二').textContent).toContain('2/2 已完成'));
    expect(cardOf('一+二').querySelector('.ant-card-head')?.textContent).toContain('已完成');
    expect(cardOf('一+二').querySelector('.ant-progress')?.getAttribute('aria-valuenow')).toBe('100');
    await until(() =>
      expect(document.querySelector('[data-testid="open-batch"]')?.textContent).not.toContain('生成中'),
    );
    await act(async () => void vi.advanceTimersByTime(30000));
    await new Promise((r) => setImmediate(r));
    expect(statusReads()).toBe(7);

    await toggle('三');
    await until(() => expect(document.querySelectorAll('[data-testid="open-batch"]')).toHaveLength(1));
    expect(cardOf('三').querySelector('[data-testid="open-batch"]')).not.toBeNull();
    expect(cardOf('一+二').textContent).toContain('查看详情');
  });
});

describe('task records', { timeout: 60000 }, () => {
  it('shows a seller only their own records, and asks for the own id with "仅自己"', async () => {
    (service as unknown as { seed(lists: unknown): void }).seed({
      tasks: [
        { username: 'admin', taskType: 'poster', costPoints: 30 },
        { username: 'seller', taskType: 'poster', costPoints: 20, refunded: true, taskNo: 'OWN-1' },
      ],
    });
    useStore.setState({ userInfo: { id: 1, username: 'seller' } as never });
    view = await render(wrap(<Tasks />));
    await until(() => expect(text()).toContain('OWN-1'));
    expect(text()).not.toContain('admin');
    expect(text()).toContain('已退款');
    const asked = requestsTo(service, '/tasks/records');
    expect(asked[asked.length - 1].query).toEqual({ page: '1', page_size: '50' });
    await act(async () => (document.querySelector('button[role="switch"]') as HTMLElement).click());
    await act(async () =>
      [...document.querySelectorAll('button')].find((b) => b.textContent?.includes('刷新'))!.click(),
    );
    await until(() => expect(requestsTo(service, '/tasks/records').at(-1).query.user_id).toBe('1'));
  });
});
