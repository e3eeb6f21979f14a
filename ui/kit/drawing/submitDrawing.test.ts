// Drawing submission and waiting against the stand-in service: the requests it sees, its websocket, its polls.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  dataUrlBytes,
  freshClient,
  pngHeaderBytes,
  pngSize,
  requestsTo,
  standInForFile,
  waitFor,
} from '@test/taskHarness';
import type { StandIn } from '@test/standIn';
import { useStore } from '@core/session/store';
import { CANCELLED_TEXT } from '@core/tasks/pollTask';
import { setTaskSocketBase, taskStream } from '@core/tasks/taskStream';
import {
  pollWithRetry,
  ratioOfSize,
  submitDrawing,
  submitDrawingOutcome,
  waitTaskResult,
} from './submitDrawing';
import { refreshBalance } from './balance';

let service: StandIn;
standInForFile((s) => (service = s));
beforeEach(async () => {
  await freshClient(service);
  service.switches.reset();
  service.state.taskBehaviour.durationMs = 300;
  useStore.setState({ runningTasks: [] });
});
afterEach(() => {
  taskStream.disconnect();
  vi.unstubAllGlobals();
});

const pngDataUrl = (w: number, h: number) =>
  'data:image/png;base64,' + Buffer.from(pngHeaderBytes(w, h)).toString('base64');
const drawings = () => requestsTo(service, '/tasks/drawing').map((r) => r.body);

/** An image element whose natural size is read from the PNG header of its data URL. */
class HeaderImage {
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  naturalWidth = 0;
  naturalHeight = 0;
  set src(url: string) {
    setTimeout(() => {
      try {
        Object.assign(this, { naturalWidth: 0, naturalHeight: 0 }, pngSizeOf(url));
        this.onload?.();
      } catch {
        this.onerror?.();
      }
    }, 0);
  }
}
const pngSizeOf = (url: string) => {
  const { width, height } = pngSize(dataUrlBytes(url));
  return { naturalWidth: width, naturalHeight: height };
};

describe('submitDrawing', () => {
  it('sends the size from the ratio table, the uploaded main image and every asset as a reference', async () => {
    const ids = await submitDrawing(
      '白底商品图',
      {
        modelId: '1001',
        sizeValue: { ratio: '3:4', resolution: '2K' },
        assets: [{ url: pngDataUrl(30, 40), type: 'product' }, { url: 'https://img.test/style.png' }],
        negativePrompt: '模糊',
        quality: 'high',
      },
      1,
    );
    expect(ids).toHaveLength(1);
    const [body] = drawings();
    expect(body).toMatchObject({
      prompt: '白底商品图',
      model: 'nano-banana-2',
      width: 1728,
      height: 2304,
      aspect_ratio: '3:4',
      aspectRatio: '3:4',
      resolution: '2K',
      imageSize: '2K',
      negative_prompt: '模糊',
      quality: 'high',
    });
    expect(body.image_url).toMatch(new RegExp('^' + service.url + '/api/v1/media/uploads/'));
    expect(body.reference_images[0]).toMatchObject({ type: 'product', weight: 0.7 });
    expect(body.reference_images[0].url).toMatch(/\/media\/uploads\//);
    expect(body.reference_images[1]).toEqual({
      url: 'https://img.test/style.png',
      type: 'style',
      weight: 0.7,
    });
    // The main image is uploaded once and sent once.
    expect(body.reference_images).toHaveLength(2);
    expect(body.reference_images[0].url).toBe(body.image_url);
    expect(requestsTo(service, '/materials/upload-base64')).toHaveLength(1);
  });

  it('submits three variations in parallel and leaves out the one the service refuses', async () => {
    service.switches.set({ path: '/tasks/drawing', method: 'POST', status: 500, times: 1 });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const ids = await submitDrawing(
      '海报',
      { modelId: '1001', sizeValue: { ratio: '1:1', resolution: '1K' } },
      3,
    );
    expect(ids).toHaveLength(2);
    expect(
      drawings()
        .map((b) => b.prompt)
        .sort(),
    ).toEqual(['海报 (variation 1)', '海报 (variation 2)', '海报 (variation 3)']);
    expect(warn.mock.calls.some((c) => /^\[submitDrawing\] 任务 [0-2] 提交失败:$/.test(String(c[0])))).toBe(
      true,
    );
    warn.mockRestore();

    service.switches.set({ path: '/tasks/drawing', method: 'POST', status: 500 });
    await expect(submitDrawing('海报', { modelId: '1001', sizeValue: {} }, 2)).resolves.toEqual([]);
  });

  it('answers each rejection’s text beside the accepted ids, the balance refusal among them', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    service.switches.set({
      path: '/tasks/drawing',
      method: 'POST',
      status: 400,
      detail: '积分不足，请充值后再试',
      times: 1,
    });
    const outcome = await submitDrawingOutcome('海报', { modelId: '1001', sizeValue: {} }, 2);
    expect(outcome.ids).toHaveLength(1);
    expect(outcome.errors).toEqual([expect.stringContaining('积分不足')]);
    service.switches.set({ path: '/tasks/drawing', method: 'POST', status: 500 });
    const none = await submitDrawingOutcome('海报', { modelId: '1001', sizeValue: {} });
    expect(none.ids).toEqual([]);
    expect(none.errors).toHaveLength(1);
    expect(none.errors[0]).not.toBe('');
    service.switches.reset();
    // A lost reply is no rejection: its placeholder id is answered instead.
    service.switches.set({ path: '/tasks/drawing', method: 'POST', drop: true, times: 1 });
    const lost = await submitDrawingOutcome('海报', { modelId: '1001', sizeValue: {} });
    expect(lost).toMatchObject({ ids: [], errors: [] });
    expect(lost.unconfirmed).toEqual([expect.stringMatching(/^pending-/)]);
  });

  it('measures "auto" from the main image and sends the measured ratio, except for gpt-image models', async () => {
    vi.stubGlobal('Image', HeaderImage);
    const auto = { ratio: 'auto', resolution: '2K' };
    await submitDrawing('商品', {
      modelId: '1001',
      sizeValue: auto,
      assets: [{ url: pngDataUrl(1200, 1600) }],
    });
    await submitDrawing('商品', {
      modelId: '1002',
      sizeValue: auto,
      assets: [{ url: pngDataUrl(1200, 1600) }],
    });
    await submitDrawing('商品', {
      modelId: '1001',
      sizeValue: auto,
      assets: [{ url: pngDataUrl(1200, 1600) }],
      primaryImageMode: 'none',
    });
    const [measured, gpt, none] = drawings();
    expect(measured).toMatchObject({ aspect_ratio: '3:4', aspectRatio: '3:4', width: 1728, height: 2304 });
    expect(gpt).toMatchObject({ aspect_ratio: 'auto' });
    expect(gpt.width).toBeUndefined();
    expect(none).toMatchObject({ aspect_ratio: 'auto' });
    expect(none.image_url).toBeUndefined();
  });

  it.each([
    [1080, 1920, '9:16'],
    [1000, 750, '4:3'],
    [1023, 767, '1023:767'],
    [0, 10, undefined],
  ])('gives %i×%i the ratio %s', (w, h, ratio) => {
    expect(ratioOfSize(w, h)).toBe(ratio);
  });
});

async function submitted(durationMs = 300): Promise<number> {
  service.state.taskBehaviour.durationMs = durationMs;
  const [id] = await submitDrawing('等待', {
    modelId: '1001',
    sizeValue: { ratio: '1:1', resolution: '1K' },
  });
  return Number(id);
}
const pollsOf = (id: number) => requestsTo(service, `/tasks/${id}/poll`);

describe('waitTaskResult', () => {
  it('ends from the websocket without a single poll request', async () => {
    const id = await submitted();
    const result = await waitTaskResult(id);
    expect(result).toEqual({
      success: true,
      imageUrls: [`${service.url}/api/v1/media/generated/task-${id}-1.png`],
      base64Data: [],
      analysis: `${service.url}/api/v1/media/generated/task-${id}-1.png`,
    });
    expect(pollsOf(id)).toHaveLength(0);
  });

  it("is not ended by a lost connection's notice or by another task's result", async () => {
    const id = await submitted(800);
    const wait = waitTaskResult(id);
    await new Promise((r) => setTimeout(r, 100));
    taskStream.notifyCallbacks({ type: 'task_status', task_id: id, status: 'DISCONNECTED' });
    taskStream.notifyCallbacks({
      type: 'task_status',
      task_id: id + 1,
      status: 'completed',
      resultLocalPaths: ['http://elsewhere/other.png'],
    });
    const result = await wait;
    expect(result.success).toBe(true);
    expect(result.imageUrls).toEqual([`${service.url}/api/v1/media/generated/task-${id}-1.png`]);
    expect(pollsOf(id)).toHaveLength(0);
  });

  it('ends with the cancelled text when the websocket reports the task cancelled', async () => {
    const id = await submitted(60000);
    const wait = waitTaskResult(id);
    await new Promise((r) => setTimeout(r, 200));
    await fetch(`${service.url}/api/v1/tasks/${id}/cancel`, {
      method: 'POST',
      headers: { Authorization: 'Bearer test-seller-token' },
    });
    await expect(wait).resolves.toEqual({ success: false, error: CANCELLED_TEXT });
  });

  it('polls after the websocket window and asks again after a dropped poll', async () => {
    setTaskSocketBase('ws://127.0.0.1:1/api/v1');
    const id = await submitted(300);
    service.switches.set({ path: `/tasks/${id}/poll`, drop: true, times: 1 });
    const result = await waitTaskResult(id, 60, 100);
    expect(result.success).toBe(true);
    expect(pollsOf(id).length).toBeGreaterThanOrEqual(2);
  });
});

describe('pollWithRetry', () => {
  const warnings = () => vi.spyOn(console, 'warn').mockImplementation(() => undefined);

  it('ends quietly once the running task is removed', async () => {
    const id = await submitted(60000);
    const wait = pollWithRetry(id, 60, 50);
    await waitFor(() => pollsOf(id).length > 0);
    useStore.getState().removeRunningTask(id);
    await expect(wait).resolves.toEqual({ success: false });
    const seen = pollsOf(id).length;
    await new Promise((r) => setTimeout(r, 150));
    expect(pollsOf(id).length).toBe(seen);
  });

  it('ends quietly on a 404 and with the cancelled text on a cancel', async () => {
    useStore.getState().addRunningTask({ id: 999999, status: 'running' });
    await expect(pollWithRetry(999999, 60, 50)).resolves.toEqual({ success: false });

    const id = await submitted(60000);
    const wait = pollWithRetry(id, 60, 50);
    await waitFor(() => pollsOf(id).length > 0);
    await fetch(`${service.url}/api/v1/tasks/${id}/cancel`, {
      method: 'POST',
      headers: { Authorization: 'Bearer test-seller-token' },
    });
    await expect(wait).resolves.toEqual({ success: false, error: CANCELLED_TEXT });
  });

  it('asks again after 5xx replies and dropped requests, and stops at another refusal', async () => {
    const warn = warnings();
    const id = await submitted(300);
    // Rules on one path all apply to the same request: one rule per kind of failure.
    service.switches.set({ path: `/tasks/${id}/poll`, status: 503, times: 2 });
    await expect(pollWithRetry(id, 60, 50)).resolves.toMatchObject({ success: true });
    expect(pollsOf(id).length).toBeGreaterThanOrEqual(3);
    const dropped = await submitted(300);
    service.switches.set({ path: `/tasks/${dropped}/poll`, drop: true, times: 1 });
    await expect(pollWithRetry(dropped, 60, 50)).resolves.toMatchObject({ success: true });
    expect(pollsOf(dropped).length).toBeGreaterThanOrEqual(2);

    const other = await submitted(300);
    service.switches.set({ path: `/tasks/${other}/poll`, status: 403, detail: 'Forbidden', times: 1 });
    const refused = await pollWithRetry(other, 60, 50);
    expect(refused.success).toBe(false);
    // The refusal reads in Chinese: the status's meaning in place of the service's English.
    expect(refused.error).toBe('没有权限执行此操作');
    warn.mockRestore();
  });

  it('reports the service error of a failed task', async () => {
    service.state.taskBehaviour.fail = true;
    service.state.taskBehaviour.errorMessage = '内容违规';
    try {
      const id = await submitted(100);
      await expect(pollWithRetry(id, 60, 50)).resolves.toEqual({ success: false, error: '内容违规' });
    } finally {
      service.state.taskBehaviour.fail = false;
      service.state.taskBehaviour.errorMessage = '生成失败';
    }
  });
});

describe('the balance after a paid step', () => {
  it('shows the points the service reads back and keeps the shown ones when the read fails', async () => {
    const seller = service.state.users.find((u: { id: number }) => u.id === 1);
    seller.points = { ...seller.points, balance: 4321, resourcePack: 5 };
    useStore.setState({ pointsBalance: 1, resourcePack: 0 });
    await refreshBalance();
    expect(useStore.getState()).toMatchObject({ pointsBalance: 4321, resourcePack: 5 });

    seller.points = { ...seller.points, balance: 7 };
    service.switches.set({ path: '/auth/me', status: 500 });
    await expect(refreshBalance()).resolves.toBeUndefined();
    expect(useStore.getState().pointsBalance).toBe(4321);
  });
});
