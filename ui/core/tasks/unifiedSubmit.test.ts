import { createHash } from 'node:crypto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setProductImageCacheBackend } from './productImageCache';
import { setImageCodec } from './referenceImageNormalizer';
import { useStore } from '@core/session/store';
import { submitTask } from './unifiedSubmit';
import {
  dataUrlBytes,
  headerCodec,
  installBlobUrls,
  memoryBackend,
  pngHeaderBytes,
  pngSize,
  pointClientAt,
  requestsTo,
  startSignedIn,
  waitFor,
  standInForFile,
  type Toast,
} from '@test/taskHarness';

const dataUrlOf = (w: number, h: number) =>
  'data:image/png;base64,' + Buffer.from(pngHeaderBytes(w, h)).toString('base64');

let service: Awaited<ReturnType<typeof startSignedIn>>;
let toasts: Toast[];
let blobs: ReturnType<typeof installBlobUrls>;
let cache: ReturnType<typeof memoryBackend>;

standInForFile((s) => (service = s));
beforeEach(async () => {
  ({ toasts } = await pointClientAt(service));
  useStore.setState({ runningTasks: [] });
  service.switches.reset();
  service.state.requests.length = 0;
  service.state.users[0].points.balance = 5000;
  delete service.state.hostedImageBase;
  setImageCodec(headerCodec());
  cache = memoryBackend();
  setProductImageCacheBackend(cache);
  blobs = installBlobUrls();
});
afterEach(() => {
  blobs.restore();
  setImageCodec(null);
  setProductImageCacheBackend(null);
});

const tasks = () => useStore.getState().runningTasks;
const lastBody = (path: string) => requestsTo(service, path).at(-1)?.body;
const uploads = () => requestsTo(service, '/materials/upload-base64');

describe('submission and its placeholder', () => {
  it('replaces the placeholder by the service task', async () => {
    const result = await submitTask({ taskType: 'drawing', prompt: '一只红色马克杯' });
    expect(result).toEqual({ taskId: expect.any(Number), pointsConsumed: 10 });
    expect(tasks()).toEqual([
      expect.objectContaining({
        id: result.taskId,
        status: 'queued',
        pointsConsumed: 10,
        taskType: 'drawing',
      }),
    ]);
    expect(tasks()[0].taskNo).toMatch(/^DRAWING-\d+$/);
    expect(lastBody('/tasks/drawing')).toMatchObject({
      prompt: '一只红色马克杯',
      taskType: 'drawing',
      count: 1,
    });
  });

  it.each([
    ['inpaint', 3, '/tasks/submit/inpaint'],
    ['image_analysis', 3, '/prompts/image-analysis'],
    ['image_to_video', 1, '/tasks/submit/image-to-video'],
    ['text_generation', 1, '/prompts/text-generation'],
    ['remove_bg', 1, '/tasks/submit/remove-background'],
    ['main_image', 1, '/tasks/drawing'],
  ])('%s with count %i goes to %s', async (taskType, count, path) => {
    const image = dataUrlOf(8, 8);
    await submitTask({ taskType, prompt: 'p', count, images: [image] });
    const body = lastBody(path);
    expect(body).toBeDefined();
    expect(requestsTo(service, '/tasks/submit/batch')).toHaveLength(0);
    if (taskType === 'inpaint') {
      expect(body).toMatchObject({ mask_prompt: 'p', image_url: image });
      expect(body).not.toHaveProperty('prompt');
      expect(body).not.toHaveProperty('count');
      expect(body).not.toHaveProperty('reference_images');
    } else {
      expect(body.count).toBe(1);
    }
    if (taskType === 'image_analysis' || taskType === 'image_to_video') {
      expect(body.images).toEqual([expect.stringContaining('/media/uploads/')]);
    }
  });

  it('sends copies to the batch endpoint, tracks each child and drops the placeholder', async () => {
    const result = await submitTask({ taskType: 'drawing', prompt: '海报', count: 3, batchName: '三连' });
    const body = lastBody('/tasks/submit/batch');
    expect(body.batch_name).toBe('三连');
    expect(body.items).toHaveLength(3);
    expect(result.taskIds).toHaveLength(3);
    expect(result.taskId).toBe(result.taskIds![0]);
    expect(tasks().map((t) => t.id)).toEqual(result.taskIds);
    expect(tasks().every((t) => t.status === 'queued')).toBe(true);
  });

  it('keeps the size fields of a size choice on the single path; the caller’s own fields win', async () => {
    await submitTask({ taskType: 'drawing', prompt: 'p', sizeValue: { ratio: '3:4', resolution: '2k' } });
    expect(lastBody('/tasks/drawing')).toMatchObject({
      aspect_ratio: '3:4',
      imageSize: '2K',
      resolution: '2K',
      size: '1728x2304',
      width: 1728,
      height: 2304,
    });
    await submitTask({
      taskType: 'drawing',
      prompt: 'p',
      width: 800,
      sizeValue: { ratio: '1:1', resolution: '1K' },
    });
    expect(lastBody('/tasks/drawing')).toMatchObject({ width: 800, height: 1024, size: '1024x1024' });
  });
});

describe('the three failure classes', () => {
  it('a failed preparation removes the placeholder, shows the toast and sends no task', async () => {
    const err = await submitTask({ taskType: 'drawing', prompt: 'p', extra: { images: ['x'] } }).catch(
      (e) => e,
    );
    expect(err.message).toContain('禁止放入 extra.images');
    expect(tasks()).toEqual([]);
    expect(toasts).toContainEqual(
      expect.objectContaining({ type: 'error', content: '图片准备失败：' + err.message }),
    );
    expect(requestsTo(service, '/tasks/drawing')).toHaveLength(0);
  });

  it('a lost reply leaves the placeholder unconfirmed and names it on the error', async () => {
    service.switches.set({ path: '/tasks/drawing', drop: true, times: 1 });
    const err = await submitTask({ taskType: 'drawing', prompt: 'p' }).catch((e) => e);
    expect(tasks()).toHaveLength(1);
    expect(tasks()[0]).toMatchObject({ status: 'unconfirmed' });
    expect(String(tasks()[0].id)).toMatch(/^pending-\d+-\d+$/);
    expect(err.__amqkTempId).toBe(tasks()[0].id);
  });

  it('a failure before the task request went out fails the placeholder at once with its own message', async () => {
    // The inpainting image is read in this page before anything is sent; the read fails like fetch does.
    const unreadable = 'https://elsewhere.example/gone.png';
    const realFetch = globalThis.fetch;
    const spy = vi
      .spyOn(globalThis, 'fetch')
      .mockImplementation((input, init) =>
        String(input) === unreadable
          ? Promise.reject(new TypeError('Failed to fetch'))
          : realFetch(input, init),
      );
    try {
      const err = await submitTask({ taskType: 'inpaint', prompt: 'p', images: [unreadable] }).catch(
        (e) => e,
      );
      expect(err).toBeInstanceOf(TypeError);
      expect(err.__amqkTempId).toBeUndefined();
      expect(tasks()).toEqual([
        expect.objectContaining({ status: 'failed', errorMessage: 'Failed to fetch' }),
      ]);
      expect(requestsTo(service, '/tasks/submit/inpaint')).toHaveLength(0);
    } finally {
      spy.mockRestore();
    }
  });

  it.each([
    [
      'a service refusal',
      () => (service.state.users[0].points.balance = 0),
      'drawing',
      '积分不足，请充值后再试',
    ],
    [
      'a validation reply',
      () =>
        service.switches.set({
          path: '/tasks/drawing',
          status: 422,
          detail: [{ loc: ['body', 'prompt'], msg: '必填' }],
        }),
      'drawing',
      '参数验证失败: body.prompt: 必填',
    ],
    [
      'an unknown task type',
      () => undefined,
      'no_such_type',
      '[unifiedSubmit] 未知任务类型: "no_such_type"，请在 TASK_API_MAP 中注册',
    ],
  ])('%s marks the placeholder failed with its text', async (_label, arrange, taskType, text) => {
    arrange();
    const err = await submitTask({ taskType, prompt: 'p' }).catch((e) => e);
    expect(err.message).toBe(text);
    expect(tasks()).toEqual([expect.objectContaining({ status: 'failed', errorMessage: text })]);
  });
});

describe('image preparation', () => {
  it('re-encodes a local image with its longest edge at 2048 pixels before upload', async () => {
    const local = blobs.add(pngHeaderBytes(3000, 2000));
    await submitTask({ taskType: 'drawing', prompt: 'p', images: [local] });
    const sent = dataUrlBytes(uploads()[0].body.data_url);
    expect(pngSize(sent)).toEqual({ width: 2048, height: 1365 });
    expect(lastBody('/tasks/drawing').reference_images).toEqual([
      { url: expect.stringContaining('/media/uploads/up-'), type: 'style', weight: 0.7 },
    ]);
    expect(lastBody('/tasks/drawing')).not.toHaveProperty('image_data_urls');
  });

  it("reads the service's own loopback file through its proxy when the page may not fetch it", async () => {
    // The service's uploads are served like an object store, without CORS headers: a page fetch fails.
    const own = (
      await fetch(`${service.url}/api/v1/materials/upload-base64`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', Authorization: 'Bearer ' + useStore.getState().token },
        body: JSON.stringify({ data_url: dataUrlOf(40, 30) }),
      }).then((r) => r.json())
    ).url as string;
    expect(own.startsWith('http://127.0.0.1:')).toBe(true);
    const realFetch = globalThis.fetch;
    const spy = vi
      .spyOn(globalThis, 'fetch')
      .mockImplementation((input, init) =>
        String(input) === own ? Promise.reject(new TypeError('Load failed')) : realFetch(input, init),
      );
    try {
      await submitTask({ taskType: 'image_to_video', prompt: 'p', model: '1103', images: [own] });
    } finally {
      spy.mockRestore();
    }
    expect(requestsTo(service, '/proxy/proxy-image').map((r) => r.query?.url ?? r.url)).toHaveLength(1);
    expect(pngSize(dataUrlBytes(uploads().at(-1)!.body.data_url))).toEqual({ width: 40, height: 30 });
    expect(requestsTo(service, '/tasks/submit/image-to-video')).toHaveLength(1);
  });

  it('uploads a data URL as it is and lists it in image_data_urls', async () => {
    const image = dataUrlOf(5000, 10);
    await submitTask({ taskType: 'drawing', prompt: 'p', images: [image] });
    expect(uploads()[0].body.data_url).toBe(image);
    expect(lastBody('/tasks/drawing').image_data_urls).toEqual([image]);
  });

  it('shares one upload between concurrent submissions of the same image and model', async () => {
    const local = blobs.add(pngHeaderBytes(100, 100));
    await Promise.all([
      submitTask({ taskType: 'drawing', prompt: 'a', model: 'm1', images: [local] }),
      submitTask({ taskType: 'drawing', prompt: 'b', model: 'm1', images: [local] }),
    ]);
    expect(uploads()).toHaveLength(1);
    await submitTask({ taskType: 'drawing', prompt: 'c', model: 'm1', images: [local] });
    expect(uploads()).toHaveLength(2);
  });

  it('probes hosted copies and re-uploads an expired one from the content-hash cache', async () => {
    service.state.hostedImageBase = 'https://amq-1.cos.stand-in.test';
    await submitTask({ taskType: 'drawing', prompt: 'p', images: [blobs.add(pngHeaderBytes(64, 48))] });
    const uploaded: string = uploads()[0].body.data_url;
    const hosted: string = lastBody('/tasks/drawing').reference_images[0].url;
    expect(hosted.startsWith('https://amq-1.cos.stand-in.test/')).toBe(true);
    const hash = createHash('sha256').update(uploaded, 'utf8').digest('hex');
    // The cache is written after the submission returns.
    await waitFor(() => cache.map.get('productImg:cosUrl:' + hosted));
    expect(cache.map.get('productImg:cosUrl:' + hosted)).toBe(hash);
    expect(cache.map.get('productImg:hash:' + hash)).toMatchObject({
      dataUrl: uploaded,
      cosUrl: hosted,
      hits: 1,
    });

    // Alive: the address goes through unchanged, nothing is uploaded.
    await submitTask({ taskType: 'drawing', prompt: 'p', images: [hosted] });
    expect(uploads()).toHaveLength(1);
    expect(lastBody('/tasks/drawing').reference_images[0].url).toBe(hosted);

    // Expired: the cached original is uploaded again.
    service.state.uploads.clear();
    await submitTask({ taskType: 'drawing', prompt: 'p', images: [hosted] });
    expect(uploads()).toHaveLength(2);
    expect(uploads()[1].body.data_url).toBe(uploaded);
    const renewed = lastBody('/tasks/drawing').reference_images[0].url;
    expect(renewed).not.toBe(hosted);
    expect(requestsTo(service, '/materials/check-cas').map((r) => r.body.cos_url)).toEqual([hosted, hosted]);
  });

  it.each([
    [
      'an expired object-storage copy',
      'https://amq-1.cos.stand-in.test/api/v1/media/uploads/gone.png',
      '商品图已失效,请重新添加商品图 (',
    ],
    [
      'an RH-hosted copy',
      'https://img.runninghub.cn/a/b.png',
      'RH 图片链接已过期且本地没有原图缓存,请重新添加商品图 (',
    ],
  ])('fails the preparation for %s without a cached original', async (_label, address, text) => {
    service.state.hostedImageBase = 'https://amq-1.cos.stand-in.test';
    const err = await submitTask({ taskType: 'drawing', prompt: 'p', images: [address] }).catch((e) => e);
    expect(err.message).toBe(text + address.slice(0, 60) + '...)');
    expect(tasks()).toEqual([]);
  });

  it('sends a blob mask as a data URL and keeps core images beside the extra references', async () => {
    const mask = blobs.add(pngHeaderBytes(10, 10));
    const core = dataUrlOf(20, 20);
    await submitTask({
      taskType: 'drawing',
      prompt: 'p',
      images: [core],
      mask,
      extra: { reference_images: [{ url: 'https://elsewhere.example/ref.png', type: 'product' }] },
    });
    const body = lastBody('/tasks/drawing');
    expect(body.mask_image.startsWith('data:image/png;base64,')).toBe(true);
    expect(body.reference_images).toEqual([
      { url: 'https://elsewhere.example/ref.png', type: 'product' },
      { url: expect.stringContaining('/media/uploads/'), type: 'style', weight: 0.7 },
    ]);
  });
});

describe('the image note of gpt-image-2 prompts', () => {
  const note = (prompt: string) => prompt.slice(prompt.indexOf('【图片说明】'));
  it.each([
    [
      'an image_url and two product references and one style reference',
      [],
      {
        image_url: 'https://elsewhere.example/main.png',
        reference_images: [
          { url: 'https://elsewhere.example/p1.png', type: 'product' },
          { url: 'https://elsewhere.example/p2.png', type: 'product' },
          { url: 'https://elsewhere.example/s1.png', type: 'style' },
        ],
      },
      '【图片说明】上传的图片中，第 1～3 张为商品主体图；第 4～4 张为参与图生图的参考图。',
      4,
    ],
    [
      'two core images beside one product reference: all three sent images are counted',
      [dataUrlOf(8, 8), dataUrlOf(9, 9)],
      { reference_images: [{ url: 'https://elsewhere.example/p1.png', type: 'product' }] },
      '【图片说明】上传的图片中，第 1～1 张为商品主体图；第 2～3 张为参与图生图的参考图。',
      3,
    ],
    [
      'core images alone are references',
      [dataUrlOf(8, 8)],
      undefined,
      '【图片说明】上传的图片中，第 1～1 张为参与图生图的参考图。',
      1,
    ],
  ])('%s', async (_label, images, extra, want, sentImages) => {
    await submitTask({ taskType: 'drawing', prompt: '一只杯子', model: 'gpt-image-2', images, extra });
    const body = lastBody('/tasks/drawing');
    expect(note(body.prompt)).toBe(want);
    expect((body.image_url ? 1 : 0) + body.reference_images.length).toBe(sentImages);
  });

  it('other models and the edit variant get no note', async () => {
    for (const model of ['nano-banana-2', 'gpt-image-2-edit']) {
      await submitTask({ taskType: 'drawing', prompt: '一只杯子', model, images: [dataUrlOf(8, 8)] });
      expect(lastBody('/tasks/drawing').prompt).toBe('一只杯子');
    }
  });
});
