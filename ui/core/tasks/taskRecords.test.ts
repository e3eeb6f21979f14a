import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { normalizePollResult } from './pollTask';
import {
  batchPollTasks,
  getTasks,
  normalizeResultPaths,
  normalizeTaskRecord,
  normalizeTaskStatus,
  pollTaskStatus,
} from './taskRecords';
import { keepSignedIn, pointClientAt, requestsTo, startSignedIn, waitFor } from '@test/taskHarness';

describe('normalizeTaskStatus', () => {
  it.each([
    ['pending', 'queued'],
    ['queued', 'queued'],
    ['PROCESSING', 'running'],
    ['running', 'running'],
    ['success', 'success'],
    ['completed', 'success'],
    ['failed', 'failed'],
    ['error', 'failed'],
    ['cancelled', 'cancelled'],
    ['paused', 'queued'],
    ['', 'queued'],
    [undefined, 'queued'],
  ])('%s → %s', (input, expected) => {
    expect(normalizeTaskStatus(input)).toBe(expected);
  });
});

describe('record normalisers', () => {
  it('reads result paths in every form the service sends', () => {
    expect(normalizeResultPaths('["a.png","","b.png"]')).toEqual(['a.png', 'b.png']);
    expect(normalizeResultPaths('D:/shop/a.png')).toEqual(['D:/shop/a.png']);
    expect(normalizeResultPaths(['x', null, ''])).toEqual(['x']);
    expect(normalizeResultPaths({})).toEqual([]);
  });

  it('takes a missing prompt from the JSON params', () => {
    const rec = normalizeTaskRecord({
      id: 1,
      status: 'completed',
      prompt: ' ',
      params: '{"prompt":"红色杯子"}',
    });
    expect(rec).toMatchObject({ status: 'success', prompt: '红色杯子', resultLocalPaths: [] });
    expect(normalizeTaskRecord({ id: 2, params: '{bad' }).prompt).toBeUndefined();
  });

  it('splits addresses from the text result of a language task', () => {
    expect(
      normalizePollResult({ imageUrls: ['https://x/a.png', '分析结果', 'gallery/b.png', '第二段'] }),
    ).toEqual({ imageUrls: ['https://x/a.png', 'gallery/b.png'], resultText: '分析结果' });
    expect(normalizePollResult({ imageUrls: ['只有文字'], base64Data: ['', 'QUJD'] })).toEqual({
      resultText: '只有文字',
      base64Data: ['QUJD'],
    });
  });
});

describe('task endpoint wrappers on the stand-in', () => {
  let service: Awaited<ReturnType<typeof startSignedIn>>;
  keepSignedIn();
  beforeAll(async () => {
    service = await startSignedIn();
    await pointClientAt(service);
  });
  afterAll(() => service.close());

  it('batch-polls with account fields, and sends nothing for an empty list', async () => {
    expect(await batchPollTasks([])).toEqual({ results: [], account: {} });
    expect(requestsTo(service, '/tasks/batch-poll')).toHaveLength(0);

    service.state.taskBehaviour.durationMs = 60;
    const res = await fetch(service.url + '/api/v1/tasks/drawing', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: 'Bearer test-seller-token' },
      body: JSON.stringify({ prompt: 'p', taskType: 'drawing' }),
    });
    const { task_id } = await res.json();
    await waitFor(() => service.state.tasks.get(task_id).status === 'completed');
    const reply = await batchPollTasks([task_id]);
    expect(reply.results[0]).toMatchObject({ task_id, status: 'completed' });
    expect(reply.account).toMatchObject({ balance: 4990, pointsBalance: 4990, resourcePack: 0 });

    const polled = await pollTaskStatus(task_id);
    expect(polled.status).toBe('success');
    expect(polled.resultLocalPaths[0]).toMatch(/\/media\/generated\/task-\d+-1\.png$/);
    expect((await getTasks())[0]).toMatchObject({ id: task_id, status: 'success' });
  });

  it('reads the second field names of a poll reply', async () => {
    service.state.taskBehaviour.altNames = true;
    try {
      const id = [...service.state.tasks.keys()][0];
      const polled = await pollTaskStatus(id);
      expect(polled.resultLocalPaths).toHaveLength(1);
      expect(polled.base64Data).toEqual([]);
    } finally {
      service.state.taskBehaviour.altNames = false;
    }
  });
});
