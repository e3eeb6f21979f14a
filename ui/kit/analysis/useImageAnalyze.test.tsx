// Product-photo analysis against the stand-in service, its language answers scripted from the damaged-answer
// fixture.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { StandIn } from '@test/standIn';
import { freshClient, pngHeaderBytes, requestsTo, standInForFile } from '@test/taskHarness';
import { render, type Rendered } from '@test/render';
import { DEFAULT_IMAGE_ANALYSIS_PROMPT } from './imageAnalysis';
import { useImageAnalyze, type ImageAnalyzeApi } from './useImageAnalyze';

const fixture = JSON.parse(
  readFileSync(resolve(__dirname, '../../../tests/fixtures/damaged-answers.json'), 'utf8'),
) as { rows: Array<{ name: string; answer: string }> };
const answer = (name: string) => fixture.rows.find((r) => r.name === name)!.answer;

let service: StandIn;
let view: Rendered | undefined;
let hook: ImageAnalyzeApi;
function Probe({ onHook }: { onHook: (api: ImageAnalyzeApi) => void }) {
  onHook(useImageAnalyze());
  return null;
}

standInForFile((s) => (service = s));
beforeEach(async () => {
  await freshClient(service);
  service.state.answerQueues.clear();
  view = await render(<Probe onHook={(api) => (hook = api)} />);
});
afterEach(async () => {
  await view?.unmount();
  view = undefined;
});

const photo = 'data:image/png;base64,' + Buffer.from(pngHeaderBytes(20, 20)).toString('base64');

describe('useImageAnalyze', () => {
  it('sends one image analysis with the catalogue name, the system prompt and Chinese output, and reads the answer', async () => {
    service.state.answerQueues.set('image_analysis', [answer('prose around the JSON')]);
    let result: Awaited<ReturnType<ImageAnalyzeApi['analyze']>> | undefined;
    await act(async () => {
      result = await hook.analyze({ images: ['  ', photo], model: '1006', systemPrompt: '你是电商分析师' });
    });
    expect(result).toMatchObject({ category: '保温杯', colors: ['白色'] });
    expect(hook.result).toEqual(result);
    expect(hook.loading).toBe(false);
    expect(hook.error).toBeNull();

    const [sent] = requestsTo(service, '/prompts/image-analysis');
    expect(sent.body).toMatchObject({
      taskType: 'image_analysis',
      model: 'qwen-vl-plus',
      model_id: 1006,
      prompt: DEFAULT_IMAGE_ANALYSIS_PROMPT,
      system_prompt: '你是电商分析师',
      output_language: 'zh',
    });
    expect(sent.body.images).toHaveLength(1);
    expect(sent.body.images[0]).toMatch(/\/media\/uploads\//);
  });

  it('fails an empty answer with "分析结果为空" and keeps the error until reset', async () => {
    service.state.answerQueues.set('image_analysis', ['']);
    let failure: unknown;
    await act(async () => {
      await hook
        .analyze({ imageUrl: 'https://img.test/cup.png', prompt: '只看颜色' })
        .catch((e) => (failure = e));
    });
    expect((failure as Error).message).toBe('分析结果为空');
    expect(hook.error).toBe('分析结果为空');
    expect(hook.loading).toBe(false);
    const [sent] = requestsTo(service, '/prompts/image-analysis');
    expect(sent.body.prompt).toBe('只看颜色');
    expect(sent.body.model).toBeUndefined();
    expect(sent.body.images).toEqual(['https://img.test/cup.png']);
    await act(async () => hook.reset());
    expect(hook.error).toBeNull();
    expect(hook.result).toBeNull();
  });

  it("fails with the task's own error text", async () => {
    service.state.taskBehaviour.fail = true;
    service.state.taskBehaviour.errorMessage = '模型繁忙';
    try {
      let failure: unknown;
      await act(async () => {
        await hook.analyze({ imageBase64: photo }).catch((e) => (failure = e));
      });
      expect((failure as Error).message).toBe('模型繁忙');
    } finally {
      service.state.taskBehaviour.fail = false;
      service.state.taskBehaviour.errorMessage = '生成失败';
    }
  });
});
