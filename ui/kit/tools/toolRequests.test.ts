// What the tools send, as the stand-in receives it: the detail-text form (its picture from a file, from a
// gallery address, or none) and the analysis bodies of both modes.
import { beforeEach, describe, expect, it } from 'vitest';
import { pointClientAt, requestsTo, startSignedIn, standInForFile } from '@test/taskHarness';
import { submitTask } from '@core/tasks/unifiedSubmit';
import { useStore } from '@core/session/store';
import { generateDetailText } from './detailText/detailTextRequest';
import { composeAnalysisRequest } from './imageAnalysis/analysisModel';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { encodePng } from '../../../tests/service/lib/png.mjs';

let service: Awaited<ReturnType<typeof startSignedIn>>;
const picture = (): Uint8Array =>
  new Uint8Array(encodePng({ width: 6, height: 4, channels: 3, data: Buffer.alloc(72, 90) }));
const dataUrl = (bytes: Uint8Array) => 'data:image/png;base64,' + Buffer.from(bytes).toString('base64');

standInForFile((s) => (service = s));
beforeEach(async () => {
  await pointClientAt(service);
  service.switches.reset();
  useStore.setState({ runningTasks: [] });
});

describe('detail-text form', () => {
  it.each([
    [
      'a picked file',
      () => ({ file: new File([picture() as BlobPart], 'shoe.png', { type: 'image/png' }) }),
      'shoe.png',
    ],
    ['a gallery picture, sent as its bytes', () => ({ imageUrl: dataUrl(picture()) }), 'product.png'],
  ])('sends %s as image', async (_n, image, filename) => {
    const reply = await generateDetailText({
      ...image(),
      textContent: '轻便跑鞋',
      supplementaryMode: true,
      outputLanguage: 'zh',
    });
    expect(reply).toMatchObject({ success: true });
    expect(service.state.detailTexts.at(-1)).toEqual({
      fields: { text_content: '轻便跑鞋', supplementary_mode: 'true', output_language: 'zh' },
      image: { filename, type: 'image/png', bytes: picture().length, size: { width: 6, height: 4 } },
    });
  });

  it('sends no image without a picture, and a missing endpoint fails instead of inventing copy', async () => {
    await generateDetailText({ textContent: '', supplementaryMode: false, outputLanguage: 'en' });
    expect(service.state.detailTexts.at(-1)).toEqual({
      fields: { text_content: '', supplementary_mode: 'false', output_language: 'en' },
      image: null,
    });
    service.switches.set({ path: '/submit/generate-detail-text', status: 404, detail: 'Not Found' });
    await expect(
      generateDetailText({ textContent: 'x', supplementaryMode: true, outputLanguage: 'zh' }),
    ).rejects.toMatchObject({
      response: { status: 404 },
    });
  });
});

describe('analysis bodies', () => {
  it('sends the picture in image mode and the chat settings in text mode', async () => {
    const img = dataUrl(picture());
    for (const input of [
      { prompt: '', imageMode: true, imageData: img, template: { content: '', systemPrompt: 'S' } },
      { prompt: '分析配色', imageMode: true, imageData: img, template: { content: 'T', systemPrompt: 'S' } },
      { prompt: '你好', imageMode: false },
    ]) {
      const req = composeAnalysisRequest({ ...input, outputLanguage: 'zh' });
      if (req.kind !== 'submit') throw new Error('no request');
      await submitTask({ taskType: req.taskType, prompt: req.prompt, model: 'x', extra: req.extra });
    }
    const [a, b] = requestsTo(service, '/prompts/image-analysis').map((r) => r.body);
    expect(a).toMatchObject({
      taskType: 'image_analysis',
      prompt: '请分析这张电商图片',
      output_language: 'zh',
    });
    expect(a.image_base64).toBe(img);
    expect(a.system_prompt).toBe('S');
    expect(b).toMatchObject({ prompt: '分析配色\n\n输出不超过5000个文字' });
    expect(b.system_prompt).toBeUndefined();
    const [c] = requestsTo(service, '/prompts/text-generation').map((r) => r.body);
    expect(c).toMatchObject({
      taskType: 'text_generation',
      prompt: '你好',
      temperature: 0.7,
      max_tokens: 2000,
      output_language: 'zh',
    });
    expect(c.image_base64).toBeUndefined();
  });
});
