import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  type SettledBatchTask,
  batchMessage,
  batchSummary,
  progressLine,
  runFolderBatch,
  settleBatchTasks,
  type SubmitAnswer,
} from './folderBatch';
import { scanBrowserFiles } from './folderScan';

const items = (n: number) => Array.from({ length: n }, (_, i) => ({ name: 'p' + (i + 1) + '.png' }));

function start(
  n: number,
  answer: (k: number) => SubmitAnswer | Promise<SubmitAnswer> = (k) => ({ taskId: 100 + k }),
) {
  const submitted: Array<{ k: number; assets: unknown }> = [];
  const run = runFolderBatch({
    items: items(n),
    buildPrompt: (_item, k) => 'prompt ' + k,
    productOf: (item) => ({ url: 'asset://' + item.name }),
    includeModelPixels: true,
    modelUrl: 'https://img.test/model.png',
    submitOne: async (_item, _prompt, assets, k) => {
      submitted.push({ k, assets });
      return answer(k);
    },
  });
  return { run, submitted };
}

describe('runFolderBatch', () => {
  beforeEach(() => void vi.useFakeTimers());
  afterEach(() => void vi.useRealTimers());

  it('submits 45 items in order with 800 ms pauses after the 20th and the 40th only', async () => {
    const { run, submitted } = start(45);
    await vi.advanceTimersByTimeAsync(0);
    expect(submitted).toHaveLength(20);
    await vi.advanceTimersByTimeAsync(799);
    expect(submitted).toHaveLength(20);
    await vi.advanceTimersByTimeAsync(1);
    expect(submitted).toHaveLength(40);
    await vi.advanceTimersByTimeAsync(800);
    expect(submitted).toHaveLength(45);
    // No pause after the last: the run is over without more time passing.
    const result = await run.promise;
    expect(result).toEqual({ ok: 45, failed: [], cancelled: false, stoppedByBalance: false, attempted: 45 });
    expect(submitted.map((s) => s.k)).toEqual([...Array(45).keys()]);
    expect(submitted[3].assets).toEqual([
      { url: 'asset://p4.png', type: 'product' },
      { url: 'https://img.test/model.png', type: 'style' },
    ]);
  });

  it('stops in the pause on cancel and fails the unsubmitted rest "已取消，未提交"', async () => {
    const { run, submitted } = start(45);
    await vi.advanceTimersByTimeAsync(0);
    run.cancel();
    await vi.advanceTimersByTimeAsync(100);
    const result = await run.promise;
    expect(submitted).toHaveLength(20);
    expect(result).toMatchObject({ ok: 20, cancelled: true, attempted: 20 });
    const tasks: SettledBatchTask[] = items(45).map((_, k) =>
      k < 20 ? { status: 'running', taskId: 100 + k } : { status: 'queued' },
    );
    const settled = settleBatchTasks(tasks, result);
    expect(settled.slice(0, 20).every((t) => t.status === 'running')).toBe(true);
    expect(settled.slice(20).every((t) => t.status === 'failed' && t.error === '已取消，未提交')).toBe(true);
    expect(batchMessage(result).text).toBe('已停止：成功提交 20 张，剩余未提交；已提交的任务会继续执行');
    expect(batchSummary(result, 45)).toBe('已停止：成功提交 20 张，其余未提交');
  });

  it('ends at a balance text, keeps other failures going, and names them on their tasks', async () => {
    const { run, submitted } = start(30, (k) => {
      if (k === 2) return { error: '网络错误' };
      if (k === 4) throw new Error('boom');
      if (k === 6) return { error: '积分不足，请充值后再试' };
      if (k === 1) return {};
      return { taskId: 100 + k };
    });
    await vi.advanceTimersByTimeAsync(0);
    const result = await run.promise;
    expect(submitted).toHaveLength(7);
    expect(result.stoppedByBalance).toBe(true);
    expect(result.attempted).toBe(7);
    expect(result.failed).toEqual([
      { index: 1, name: 'p2.png', error: '任务提交失败（未返回任务号）', abortedByBalance: false },
      { index: 2, name: 'p3.png', error: '网络错误', abortedByBalance: false },
      { index: 4, name: 'p5.png', error: 'boom', abortedByBalance: false },
      { index: 6, name: 'p7.png', error: '积分不足，请充值后再试', abortedByBalance: true },
    ]);
    const tasks: SettledBatchTask[] = items(30).map((_, k) =>
      [0, 3, 5].includes(k) ? { status: 'running', taskId: k } : { status: k < 7 ? 'running' : 'queued' },
    );
    const settled = settleBatchTasks(tasks, result);
    expect(settled[6]).toMatchObject({ status: 'failed', error: '积分不足，请充值后再试' });
    expect(settled[2]).toMatchObject({ status: 'failed', error: '网络错误' });
    expect(settled.slice(7).every((t) => t.error === '余额不足，未提交')).toBe(true);
    expect(batchMessage(result).text).toBe('余额/积分不足，已在提交 7 张后停止（成功 3，失败 4）');
    expect(batchSummary(result, 30)).toBe('余额不足停止：成功 3，失败/未提交 27');
  });

  it('reports progress before and after each item, numbered by chunk', async () => {
    const seen: string[] = [];
    const run = runFolderBatch({
      items: items(21),
      buildPrompt: () => '',
      productOf: () => ({ url: 'u' }),
      includeModelPixels: false,
      submitOne: async () => ({ taskId: 1 }),
      onProgress: (p) => seen.push(p.done + '/' + p.total + ' ' + progressLine(p)),
    });
    await vi.advanceTimersByTimeAsync(1000);
    await run.promise;
    expect(seen[0]).toBe('0/21 第 1 批 · 成功 0 · 失败 0 · p1.png');
    expect(seen[39]).toBe('20/21 第 2 批 · 成功 20 · 失败 0 · p20.png');
    expect(seen.at(-1)).toBe('21/21 第 2 批 · 成功 21 · 失败 0 · p21.png');
  });
});

describe('scanBrowserFiles', () => {
  const file = (path: string, size = 10) => {
    const f = new File([new Uint8Array(1)], path.split('/').pop()!);
    Object.defineProperty(f, 'webkitRelativePath', { value: path });
    Object.defineProperty(f, 'size', { value: size });
    return f;
  };

  it('keeps the first level, sorts by Chinese collation and skips other kinds and large files', () => {
    const scan = scanBrowserFiles([
      file('货/b.PNG'),
      file('货/说明.txt'),
      file('货/a.jpg'),
      file('货/sub/c.png'),
      file('货/big.webp', 10 * 1024 * 1024 + 1),
      file('货/ok.bmp', 10 * 1024 * 1024),
    ])!;
    expect(scan.folderLabel).toBe('货');
    expect(scan.images.map((i) => i.name)).toEqual(['a.jpg', 'b.PNG', 'ok.bmp']);
    expect(scan.images.every((i) => i.url === '' && i.file)).toBe(true);
    expect(scan.skipped).toEqual([
      { name: '说明.txt', reason: 'not_image' },
      { name: 'big.webp', reason: 'too_large' },
    ]);
    expect(scanBrowserFiles([])).toBeNull();
  });
});
