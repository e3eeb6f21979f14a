import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const polls = vi.hoisted(() => ({ answer: vi.fn() }));
vi.mock('./taskRecords', async (importOriginal) => ({
  ...(await importOriginal<typeof import('./taskRecords')>()),
  pollTaskStatus: (id: number | string) => polls.answer(id),
}));

import { pollTask, HARD_LIMIT_TEXT, NOT_FOUND_TEXT } from './pollTask';
import { RECONNECT_DELAY_MS, setTaskSocketBase, taskStream } from './taskStream';

/** A websocket stand-in the test drives by hand. */
class FakeSocket {
  static made: FakeSocket[] = [];
  onopen: (() => void) | null = null;
  onclose: (() => void) | null = null;
  onerror: (() => void) | null = null;
  onmessage: ((e: { data: string }) => void) | null = null;
  closed = false;
  constructor(public url: string) {
    FakeSocket.made.push(this);
  }
  close() {
    this.closed = true;
  }
  send(msg: object) {
    this.onmessage?.({ data: JSON.stringify(msg) });
  }
}

const running = { status: 'running', resultLocalPaths: [] };

beforeEach(() => {
  vi.useFakeTimers();
  FakeSocket.made = [];
  vi.stubGlobal('WebSocket', FakeSocket);
  setTaskSocketBase('ws://127.0.0.1:9/api/v1');
  polls.answer.mockReset();
});
afterEach(() => {
  taskStream.disconnect();
  taskStream.callbacks.clear();
  vi.unstubAllGlobals();
  vi.useRealTimers();
  setTaskSocketBase(null);
});

describe('pollTask', () => {
  it('ends on a websocket message within 5 s, ignoring other tasks', async () => {
    const wait = pollTask(7);
    const socket = FakeSocket.made[0];
    expect(socket.url).toBe('ws://127.0.0.1:9/api/v1/tasks/ws/7');
    socket.onopen?.();
    socket.send({
      type: 'task_status',
      task_id: 8,
      status: 'completed',
      resultLocalPaths: ['https://x/other.png'],
    });
    await vi.advanceTimersByTimeAsync(2000);
    socket.send({
      type: 'task_status',
      task_id: 7,
      status: 'completed',
      resultLocalPaths: ['https://x/a.png', 'gallery/b.png'],
    });
    await expect(wait).resolves.toEqual({ success: true, imageUrls: ['https://x/a.png', 'gallery/b.png'] });
    expect(polls.answer).not.toHaveBeenCalled();
    expect(socket.closed).toBe(true);
  });

  it('listens 5 s, then polls every 3 s until the task ends', async () => {
    polls.answer.mockResolvedValue(running);
    const wait = pollTask(7);
    await vi.advanceTimersByTimeAsync(4999);
    expect(polls.answer).toHaveBeenCalledTimes(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(polls.answer).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(9000);
    expect(polls.answer).toHaveBeenCalledTimes(4);
    polls.answer.mockResolvedValue({
      status: 'success',
      resultLocalPaths: ['分析文本'],
      base64Data: ['QUJD'],
    });
    await vi.advanceTimersByTimeAsync(3000);
    await expect(wait).resolves.toEqual({ success: true, resultText: '分析文本', base64Data: ['QUJD'] });
  });

  it('polls at once without the websocket, warns once after the soft limit and ends at two hours', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    polls.answer.mockResolvedValue(running);
    const wait = pollTask(9, { preferWebSocket: false, intervalMs: 60000 });
    await vi.advanceTimersByTimeAsync(0);
    expect(polls.answer).toHaveBeenCalledTimes(1);
    expect(FakeSocket.made).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(360000);
    const warnings = () =>
      warn.mock.calls.filter((c) => String(c[0]).startsWith('[PollTask] 任务 9 超过预期时间(300000ms)'));
    expect(warnings()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(7200000);
    await expect(wait).resolves.toEqual({ success: false, error: HARD_LIMIT_TEXT });
    expect(warnings()).toHaveLength(1);
    warn.mockRestore();
  });

  it.each([
    ['a 404 ends quietly', () => Promise.reject({ response: { status: 404 } }), NOT_FOUND_TEXT],
    [
      'cancelled without a message',
      () => Promise.resolve({ status: 'cancelled', resultLocalPaths: [] }),
      '任务已被中止',
    ],
    [
      'failed with a message',
      () => Promise.resolve({ status: 'failed', resultLocalPaths: [], errorMessage: '模型超时' }),
      '模型超时',
    ],
  ])('%s', async (_label, answer, error) => {
    polls.answer.mockImplementation(answer);
    const wait = pollTask(3, { preferWebSocket: false });
    await vi.advanceTimersByTimeAsync(0);
    await expect(wait).resolves.toEqual({ success: false, error });
  });

  it('retries after other poll errors', async () => {
    polls.answer
      .mockRejectedValueOnce(new Error('Network Error'))
      .mockResolvedValue({ status: 'success', resultLocalPaths: ['https://x/a.png'] });
    const wait = pollTask(3, { preferWebSocket: false, intervalMs: 1000 });
    await vi.advanceTimersByTimeAsync(1000);
    await expect(wait).resolves.toEqual({ success: true, imageUrls: ['https://x/a.png'] });
  });
});

describe('TaskStream', () => {
  it('announces a close once and reconnects after 30 s; disconnect cancels the reconnect', async () => {
    const seen: string[] = [];
    taskStream.subscribe((m) => seen.push(String(m.status)));
    taskStream.connect(5);
    FakeSocket.made[0].onclose?.();
    expect(seen).toEqual(['DISCONNECTED']);
    expect(taskStream.status).toBe('disconnected');
    await vi.advanceTimersByTimeAsync(RECONNECT_DELAY_MS);
    expect(FakeSocket.made).toHaveLength(2);
    FakeSocket.made[1].onclose?.();
    taskStream.disconnect();
    await vi.advanceTimersByTimeAsync(RECONNECT_DELAY_MS * 3);
    expect(FakeSocket.made).toHaveLength(2);
  });

  it('does not reconnect to a task that has finished', async () => {
    taskStream.connect(5);
    FakeSocket.made[0].send({ type: 'task_status', task_id: 5, status: 'completed' });
    FakeSocket.made[0].onclose?.();
    await vi.advanceTimersByTimeAsync(RECONNECT_DELAY_MS * 4);
    expect(FakeSocket.made).toHaveLength(1);
  });

  it('a wait that ends by polling releases the stream it left connected', async () => {
    polls.answer.mockResolvedValue({ status: 'success', resultLocalPaths: ['https://x/a.png'] });
    const wait = pollTask(11);
    await vi.advanceTimersByTimeAsync(5000);
    await wait;
    expect(taskStream.taskId).toBeNull();
    FakeSocket.made[0].onclose?.();
    await vi.advanceTimersByTimeAsync(RECONNECT_DELAY_MS * 2);
    expect(FakeSocket.made).toHaveLength(1);
  });
});
