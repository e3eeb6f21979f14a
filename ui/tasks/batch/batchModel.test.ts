import { describe, expect, it } from 'vitest';
import {
  batchHeader,
  batchItemsOf,
  isSendableImageUrl,
  nextProgressDelay,
  parseBatchJson,
  sizeOf,
} from './batchModel';

describe('batch file', () => {
  it('refuses what is no JSON array and changes nothing', () => {
    expect(parseBatchJson('{"prompt":"x"}')).toEqual({ error: 'JSON 文件必须是一个数组' });
    expect(parseBatchJson('[{')).toEqual({ error: 'JSON 解析失败，请检查文件格式' });
  });

  it('loads the elements with a prompt, warns per skipped one, and fills defaults for empty values', () => {
    const load = parseBatchJson(
      JSON.stringify([
        { width: 0 },
        { prompt: '猫', width: 0, height: 480, steps: 0, seed: 0, sampler: 'x' },
        {},
      ]),
    );
    if ('error' in load) throw new Error(load.error);
    expect(load.warnings).toEqual(['第 1 项缺少 prompt 字段，已跳过', '第 3 项缺少 prompt 字段，已跳过']);
    expect(load.entries).toHaveLength(1);
    expect(load.entries[0]).toMatchObject({ prompt: '猫', width: 800, height: 480, steps: 20, sampler: 'x' });
    expect(load.entries[0]).not.toHaveProperty('seed');
  });

  it.each([
    ['1920×1080', 1920, 1080],
    ['640×480', 640, 480],
    ['abc×', 800, 800],
  ])('reads the size %s', (text, width, height) => expect(sizeOf(text)).toEqual({ width, height }));
});

describe('batch items', () => {
  it.each([
    ['https://cdn.example.com/a.png', true],
    ['http://example.com/a.png', true],
    ['data:image/png;base64,AAAA', true],
    ['data:text/html;base64,AAAA', false],
    ['http://127.0.0.1:8080/a.png', false],
    ['http://localhost/a.png', false],
    ['http://[::1]/a.png', false],
    ['file:///etc/passwd', false],
    ['/home/me/a.png', false],
    ['C:\\a.png', false],
  ])('sends the image address %s: %s', (address, ok) => expect(isSendableImageUrl(address)).toBe(ok));

  it('sends each valid entry with its own values and warns per refused image address', () => {
    const base = { key: 'k', steps: 30, count: 2, model: 'nano-banana-1' };
    const { items, warnings } = batchItemsOf([
      { ...base, prompt: '一', width: 1024, height: 1280, image_url: 'http://localhost/x.png' },
      { ...base, prompt: '  ', width: 800, height: 800 },
      { ...base, prompt: '二', width: 1920, height: 1080, negative_prompt: '模糊' },
    ]);
    expect(items).toEqual([
      expect.objectContaining({ prompt: '一', width: 1024, height: 1280, model: 'nano-banana-1' }),
      expect.objectContaining({ prompt: '二', width: 1920, height: 1080, negative_prompt: '模糊' }),
    ]);
    expect(items[0]).not.toHaveProperty('image_url');
    expect(items[0]).not.toHaveProperty('steps');
    expect(warnings).toEqual(['第 1 个任务的 image_url 不是可用的网络图片地址，已忽略']);
  });

  it('polls the open batch every 3 s, every 10 s after the fourth fetch', () => {
    expect([1, 2, 3, 4, 5].map(nextProgressDelay)).toEqual([3000, 3000, 3000, 10000, 10000]);
  });
});

// The row of the fault: the list still said pending with nothing done while the progress said 100 %.
describe('batch card header', () => {
  const row = { status: 'pending', total_count: 2, completed_count: 0 };
  it.each([
    ['closed: the list row', row, null, { status: 'pending', done: 0, total: 2, percent: 0 }],
    [
      'open: the latest progress',
      row,
      { status: 'completed', progress_percent: 100, total_count: 2, completed_count: 2 },
      { status: 'completed', done: 2, total: 2, percent: 100 },
    ],
    [
      'open, half done',
      row,
      { status: 'running', total_count: 2, completed_count: 1 },
      { status: 'running', done: 1, total: 2, percent: 50 },
    ],
    [
      'a progress reply without a status keeps the row',
      row,
      { progress_percent: 100 },
      { status: 'pending', done: 0, total: 2, percent: 0 },
    ],
    ['no total', { status: 'pending' }, null, { status: 'pending', done: 0, total: 0, percent: 0 }],
  ])('%s', (_name, r, progress, want) => {
    expect(batchHeader(r, progress)).toEqual(want);
  });
});
