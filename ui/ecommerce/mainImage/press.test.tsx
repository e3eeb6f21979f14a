// A press of the generate button against the stand-in: the tasks submitted, their entries, the waiting
// through the global task sync, the saving into the shop folder (a real folder of the test machine behind
// the fake host) and the download.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render, settle } from '@test/render';
import { studioSuite } from './studioSuite';
import { pngHeaderBytes, requestsTo, waitFor } from '@test/taskHarness';
import { useStore } from '@core/session/store';
import { getPollGroups } from '@core/tasks/pollPersistence';
import { TASK_CANCELLED_EVENT } from '@core/tasks/pollTask';
import { claimTaskSave } from '@core/tasks/taskLedger';
import { pollRunningTasks, resetTaskPollerState } from '@core/tasks/taskPoller';
import { readPngMetadata } from '@media/fileSystem/pngText';
import { MainImageStudio, useResultWaiting } from './MainImageStudio';
import { OutputPreviewCard } from './OutputPreviewCard';
import {
  applyTaskSuccess,
  downloadAllResults,
  generateCopyFromAnalysis,
  saveResultsToGallery,
  submitMainImages,
} from './press';
import { prepareMainImageState, useMainImageStore, type MainImageResult } from './state';

// Mounting the whole studio and saving real files is slow on a busy machine.
vi.setConfig({ testTimeout: 60000 });

const suite = studioSuite(
  { beforeEach, afterEach },
  {
    fresh() {
      suite.service.state.taskBehaviour.durationMs = 60000;
      useStore.setState({ runningTasks: [] });
      resetTaskPollerState();
      // The store is filled from (empty) storage as at a first mount, so later mounts keep what a test set.
      prepareMainImageState();
      const png = 'data:image/png;base64,' + Buffer.from(pngHeaderBytes(20, 20)).toString('base64');
      useMainImageStore.getState().patchProduct({
        image: { id: 'p', url: png, type: 'product', weight: 1 },
        // As the model selector holds it: the catalogue id (the saved pictures name the model by its name).
        drawingModel: String(
          suite.service.state.models.find((m: any) => m.model_name === 'nano-banana-2').id,
        ),
      });
    },
    after() {
      suite.service.switches.reset();
      Object.assign(suite.service.state.taskBehaviour, {
        fail: false,
        base64: false,
        failPromptText: undefined,
        durationMs: 300,
      });
      vi.useRealTimers();
      vi.restoreAllMocks();
    },
  },
);

const state = () => useMainImageStore.getState();
const output = (patch: Parameters<ReturnType<typeof state>['patchOutput']>[0]) => state().patchOutput(patch);
const submitted = () =>
  [...suite.service.state.tasks.values()]
    .filter((t: any) => t.taskType === 'main_image')
    .slice(-state().results.length);
const folder = () => suite.host.pathOf(suite.root, 'gallery/zhutu-shengcheng');
const savedFiles = () =>
  existsSync(folder()) ? readdirSync(folder()).filter((n) => n.endsWith('.png')) : [];
const toastTexts = () => suite.toasts.map((t) => t.content);

/** Ends every submitted task now and lets the global poller carry the results into the store. */
async function finishAll(): Promise<void> {
  for (const t of suite.service.state.tasks.values()) (t as any).finishNow?.();
  await act(() => pollRunningTasks());
}

describe('submitMainImages', () => {
  it('four directions × 1:1 and 16:9: eight labelled tasks at their sizes, one product upload', async () => {
    output({
      multiSizeEnabled: true,
      multiSizeRatios: ['1:1', '16:9'],
      sizeValue: { ratio: '1:1', resolution: '1K' },
    });
    suite.view = await render(<OutputPreviewCard estimate={40} balance={5000} />);
    await settle(20);
    expect(suite.view.container.querySelector('[data-testid="generate-button"]')!.textContent).toBe(
      '生成 4×2=8 张（40 翎币）',
    );
    await act(() => submitMainImages());
    expect(state().results.map((r) => r.label)).toEqual([
      '高级艺术-1:1',
      '高级艺术-16:9',
      '强 CTR-1:1',
      '强 CTR-16:9',
      '强卖点-1:1',
      '强卖点-16:9',
      '情绪感-1:1',
      '情绪感-16:9',
    ]);
    expect(state().results.every((r) => r.status === 'running' && r.id === `${r.taskId}-0`)).toBe(true);
    const sizes = submitted().map((t: any) => `${t.params.width}x${t.params.height}`);
    expect(sizes).toEqual(Array.from({ length: 4 }, () => ['1024x1024', '1280x720']).flat());
    expect(submitted()[0].params.negative_prompt).toContain('low quality, blurry');
    expect(requestsTo(suite.service, '/materials/upload-base64')).toHaveLength(1);
    expect(toastTexts()).toEqual(
      expect.arrayContaining(['已并行提交 8 个任务，单张完成即自动显示', '已提交 8 个任务，完成后自动显示']),
    );
    expect(state().generating).toBe(false);
    expect(getPollGroups('main-image')).toHaveLength(1);
  });

  it.each<[string, () => void, string[], string]>([
    [
      '1:1 unticked and 9:16 ticked: four tasks at 9:16 without a ratio suffix',
      () =>
        output({
          multiSizeEnabled: true,
          multiSizeRatios: ['9:16'],
          sizeValue: { ratio: '1:1', resolution: '1K' },
        }),
      Array(4).fill('720x1280'),
      '生成 4 方向',
    ],
    [
      'ratio auto: no width and height',
      () => output({ sizeValue: { ratio: 'auto', resolution: '1K' } }),
      Array(4).fill('undefinedxundefined'),
      '生成 4 方向',
    ],
    [
      'a fixed-size model: 1024 × 1024',
      () => {
        state().patchProduct({ drawingModel: 'gpt-image-2' });
        output({ sizeValue: { sizeOption: '1024x1536' } });
      },
      Array(4).fill('1024x1024'),
      '生成 4 方向',
    ],
  ])('%s', async (_, arrange, sizes, label) => {
    arrange();
    await act(() => submitMainImages());
    expect(state().results.map((r) => r.label)).toEqual(['高级艺术', '强 CTR', '强卖点', '情绪感']);
    expect(submitted().map((t: any) => `${t.params.width}x${t.params.height}`)).toEqual(sizes);
    suite.view = await render(<OutputPreviewCard estimate={0} balance={5000} />);
    expect(suite.view.container.querySelector('[data-testid="generate-button"]')!.textContent).toBe(
      label + '（? 翎币）',
    );
  });

  it('two of eight submissions failing: six entries, and the messages say 6', async () => {
    output({ multiSizeEnabled: true, multiSizeRatios: ['1:1', '16:9'] });
    suite.service.switches.set({ path: '/tasks/drawing', status: 500, detail: '忙', times: 2 });
    await act(() => submitMainImages());
    expect(state().results).toHaveLength(6);
    expect(toastTexts()).toContain('已提交 6 个任务，完成后自动显示');
  });

  it('every submission failing, or a refused prompt: nothing new, generating false', async () => {
    const earlier: MainImageResult[] = [
      { id: 'x-0', taskId: 'x', url: '', label: 'L', prompt: 'p', status: 'failed' },
    ];
    state().setMembers({ results: earlier });
    suite.service.switches.set({ path: '/tasks/drawing', status: 500, detail: '忙' });
    await act(() => submitMainImages());
    expect(toastTexts()).toContain('提交失败：没有任务成功创建');
    expect(state().results).toEqual(earlier);
    suite.service.switches.reset();
    const before = suite.service.state.tasks.size;
    output({ userPrompt: 'follow STRUCTURED_DATA' });
    await act(() => submitMainImages());
    expect(toastTexts()).toContain('超能主图 Prompt 包含分析层内部条款「STRUCTURED_DATA」，已阻止提交');
    expect(suite.service.state.tasks.size).toBe(before);
    expect(state()).toMatchObject({ generating: false, results: earlier });
  });

  it('a cancel of a task of the latest press clears only generating', async () => {
    await act(() => submitMainImages());
    state().setMembers({ generating: true });
    const [first] = state().results;
    window.dispatchEvent(new CustomEvent(TASK_CANCELLED_EVENT, { detail: { taskId: first.taskId } }));
    expect(state().generating).toBe(false);
    expect(state().results[0]).toEqual(first);
  });
});

describe('waiting and saving', () => {
  const mountStudio = async () => {
    suite.view = await render(<MainImageStudio externalImageUrl={null} />);
    await settle(20);
  };
  // The studio's waiting and its result card alone, where the rest of the studio plays no part.
  const ResultsOnly = () => {
    useResultWaiting(useMainImageStore((s) => s.results));
    return <OutputPreviewCard estimate={0} balance={5000} />;
  };
  const mountResults = async () => {
    suite.view = await render(<ResultsOnly />);
    await settle(20);
  };
  const savedMetadata = (name: string) => readPngMetadata(readFileSync(folder() + '/' + name));

  it('a task done while away is saved once on return, with its metadata, and shown from the file', async () => {
    output({ multiSizeEnabled: true, multiSizeRatios: ['1:1', '16:9'], abKeys: ['premium'] });
    state().setMembers({ customNegative: 'neon' });
    await act(() => submitMainImages());
    await finishAll();
    await mountStudio();
    await waitFor(() => state().results.every((r) => r.status === 'success' && r.localPath), 30000);
    expect(savedFiles()).toHaveLength(2);
    const byLabel = Object.fromEntries(state().results.map((r) => [r.label, r]));
    const wide = savedMetadata(byLabel['高级艺术-16:9'].localPath!.split('/').pop()!);
    expect(wide).toMatchObject({ size: '1024x576', model: 'nano-banana-2', negative_prompt: 'neon' });
    expect(wide.prompt).toBe(byLabel['高级艺术-16:9'].prompt);
    expect(submitted().map((t: any) => t.prompt)).toContain(wide.prompt);
    expect(JSON.parse(String(wide.font_config)).enabled).toBe(true);
    expect(getPollGroups('main-image')).toHaveLength(0);
    await suite.view!.unmount();
    await mountResults();
    await settle(50);
    expect(savedFiles()).toHaveLength(2);
    await waitFor(
      () => suite.view!.container.querySelectorAll('[data-testid="result-thumbnail"] img').length === 2,
      30000,
    );
    for (const img of suite.view!.container.querySelectorAll<HTMLImageElement>(
      '[data-testid="result-thumbnail"] img',
    ))
      expect(img.src).toMatch(/^http:\/\/127\.0\.0\.1:\d+\//);
  });

  it('a return mid-run says nothing and keeps waiting; after a reload it never asks for a second press', async () => {
    output({ abKeys: ['premium'] });
    await act(() => submitMainImages());
    expect(getPollGroups('main-image')).toHaveLength(1);
    // Left and revisited while the task runs: the entry is bound again, no notice.
    await mountStudio();
    const notices = () => toastTexts().filter((t) => String(t).startsWith('检测到'));
    expect(notices()).toEqual([]);
    expect(getPollGroups('main-image')).toHaveLength(1);
    await suite.view!.unmount();
    suite.view = undefined;
    // A reload empties the page while the task still runs at the suite.service.
    state().setMembers({ results: [] });
    await mountStudio();
    expect(notices()).toEqual([
      '检测到 1 组未完成的生成任务（1 个仍在生成），完成后自动保存到功能库，无需重新生成',
    ]);
    expect(toastTexts().join()).not.toContain('请重新点击');
    expect(getPollGroups('main-image')).toHaveLength(0);
  });

  it('reloaded mid-run: the studio starts empty and each result is saved once by the runtime, with its metadata', async () => {
    output({ multiSizeEnabled: true, multiSizeRatios: ['1:1', '16:9'], abKeys: ['premium'] });
    await act(() => submitMainImages());
    const prompts = state().results.map((r) => r.prompt);
    state().setMembers({ results: [] });
    await finishAll();
    await waitFor(() => savedFiles().length === 2, 30000);
    await act(() => pollRunningTasks());
    await mountStudio();
    await settle(50);
    expect(savedFiles()).toHaveLength(2);
    const metas = savedFiles().map(savedMetadata);
    expect(metas.map((m) => m.size).sort()).toEqual(['1024x1024', '1024x576']);
    for (const m of metas) {
      expect(m.model).toBe('nano-banana-2');
      expect(prompts).toContain(m.prompt);
    }
  });

  it('a success reported twice saves once; two tasks finishing together are both kept', async () => {
    output({ abKeys: ['premium', 'ctr'] });
    await act(() => submitMainImages());
    await finishAll();
    const records = useStore.getState().runningTasks.filter((t) => t.status === 'success');
    expect(records).toHaveLength(2);
    const [a, b] = state().results;
    await act(() =>
      Promise.all([
        applyTaskSuccess(
          records.find((r) => String(r.id) === String(a.taskId))!,
          a.label,
          a.prompt,
        ),
        applyTaskSuccess(
          records.find((r) => String(r.id) === String(a.taskId))!,
          a.label,
          a.prompt,
        ),
        applyTaskSuccess(
          records.find((r) => String(r.id) === String(b.taskId))!,
          b.label,
          b.prompt,
        ),
      ]),
    );
    expect(savedFiles()).toHaveLength(2);
    expect(state().results.map((r) => [r.label, r.status, !!r.localPath])).toEqual([
      ['高级艺术', 'success', true],
      ['强 CTR', 'success', true],
    ]);
  });

  it('the first of two images failing to save: the second keeps its own path', async () => {
    output({ abKeys: ['premium'] });
    await act(() => submitMainImages());
    // The studio is shown: it saves its results itself.
    const release = claimTaskSave(state().results[0].taskId!);
    await finishAll();
    const [entry] = state().results;
    const record = useStore.getState().runningTasks.find((t) => String(t.id) === String(entry.taskId))!;
    const good = record.resultData!.imageUrls![0];
    const bad = suite.service.url + '/api/v1/media/generated/missing.png';
    await act(() =>
      applyTaskSuccess({ ...record, resultData: { imageUrls: [bad, good] } }, entry.label, entry.prompt),
    );
    const [first, second] = state().results;
    expect(first).toMatchObject({ url: bad, sourcePath: bad, status: 'success' });
    expect(first.localPath).toBeUndefined();
    expect(second).toMatchObject({ url: good, status: 'success' });
    release();
    expect(second.localPath).toMatch(/img_\d+_[0-9a-z]{6}\.png$/);
  });

  it('a Base64-only result is saved and shown', async () => {
    suite.service.state.taskBehaviour.base64 = true;
    output({ abKeys: ['premium'] });
    await act(() => submitMainImages());
    await finishAll();
    await mountResults();
    await waitFor(() => state().results[0]?.localPath, 30000);
    expect(savedFiles()).toHaveLength(1);
    await waitFor(() => suite.view!.container.querySelector('[data-testid="result-thumbnail"] img'), 30000);
  });

  it('a failed task marks its entries failed', async () => {
    suite.service.state.taskBehaviour.failPromptText = '强 CTR';
    output({ abKeys: ['premium', 'ctr'] });
    await act(() => submitMainImages());
    await mountResults();
    await finishAll();
    await waitFor(() => state().results.every((r) => r.status !== 'running'), 30000);
    const byLabel = Object.fromEntries(state().results.map((r) => [r.label, r]));
    expect(byLabel['强 CTR']).toMatchObject({ status: 'failed', errorMessage: '生成失败' });
    expect(byLabel['高级艺术'].status).toBe('success');
  });

  it('"收藏/入库" saves what is not saved yet, then reports them all in the library', async () => {
    output({ abKeys: ['premium'] });
    await act(() => submitMainImages());
    const release = claimTaskSave(state().results[0].taskId!);
    await finishAll();
    const url = useStore.getState().runningTasks.find((t) => t.status === 'success')!.resultData!
      .imageUrls![0];
    state().setMembers({
      results: [{ id: 'a-0', taskId: 'a', url, label: 'L', prompt: 'P', ratio: '9:16', status: 'success' }],
    });
    await act(() => saveResultsToGallery());
    expect(toastTexts()).toContain('已保存 1 张到功能库');
    expect(savedMetadata(savedFiles()[0])).toMatchObject({ prompt: 'P', size: '576x1024' });
    await act(() => saveResultsToGallery());
    expect(toastTexts()).toContain('缓存中的 1 张图片已在功能库中');
    release();
  });

  it('downloads three results with the second failing: two downloads 300 ms apart', async () => {
    vi.useFakeTimers();
    const clicks: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicks.push(this.download);
    });
    URL.createObjectURL ??= () => 'blob:x';
    URL.revokeObjectURL ??= () => undefined;
    const entry = (n: number): MainImageResult => ({
      id: `t${n}-0`,
      taskId: `t${n}`,
      url: `https://img.test/${n}.png`,
      label: 'L',
      prompt: 'P',
      status: 'success',
    });
    state().setMembers({ results: [entry(1), entry(2), entry(3)] });
    const fetched: number[] = [];
    const run = downloadAllResults(async (url) => {
      fetched.push(Date.now());
      if (url.endsWith('2.png')) throw new Error('gone');
      return new Uint8Array([1]);
    });
    await vi.advanceTimersByTimeAsync(1000);
    await run;
    expect(clicks).toEqual(['main-image-t1-0.png', 'main-image-t3-2.png']);
    expect(fetched[1] - fetched[0]).toBe(300);
    expect(fetched[2] - fetched[1]).toBe(300);
    expect(toastTexts()).toContain('已下载 2 张主图');
  });
});

describe('copywriting', () => {
  it('merges the written copy, switched on; a failure shows the detail', async () => {
    state().patchProduct({ sellingPoints: ['降噪'] });
    await act(() => generateCopyFromAnalysis());
    expect(state().strategy.copy).toMatchObject({ enabled: true, cta: '立即抢购' });
    expect(state().strategy.copy.sellingTags).toHaveLength(7);
    expect(suite.service.state.copywritingBodies.at(-1)).toMatchObject({
      product_name: '降噪',
      mood: 'premium',
    });
    suite.toasts.length = 0;
    const before = state().strategy.copy;
    suite.service.switches.set({ path: '/main-image/copywriting', status: 503, detail: '模型繁忙' });
    await act(() => generateCopyFromAnalysis());
    expect(toastTexts()).toEqual(['模型繁忙']);
    expect(state().strategy.copy).toEqual(before);
  });
});
