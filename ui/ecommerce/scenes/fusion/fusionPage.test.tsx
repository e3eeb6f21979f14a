// The product fusion page against the stand-in and a shop folder on disk: the analysis pre-fills the controls
// (or fills the prompt box), a batch goes out as main_poster drawings with products then backgrounds, results
// arriving together both land in the set manifest, "保存到作品库" registers what it saves, and a reload in the
// middle of a run still finishes the run into its manifest.
import { act } from 'react';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { DISTINCT_COLOURS } from '@test/pngFixtures';
import { useStore } from '@core/session/store';
import { clearPagePersistence, pageReset } from '@core/shop/usePageMemory';
import { registerTaskSaver } from '@core/tasks/taskLedger';
import { click, typeInto } from '@test/render';
import { shopPage } from '@test/shopPage';
import { inApp } from '@test/fixturesApp';
import { text, untilPasses as until, buttonStarting as button } from '@test/finders';
import { solidPngUrl as dataUrl } from '../../../e2e/support/png';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { decodePng } from '../../../../tests/service/lib/png.mjs';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { FUSION_PROSE, FUSION_SINGLE_QUOTES } from '../../../../tests/service/lib/sceneAnswers.mjs';
import EcommerceFusion from './EcommerceFusion';
import { FUSION_NEGATIVE_PROMPT } from './fusionPrompts';
import { fusionSetSaver } from './fusionSaver';
import { FUSION_RUNS_KEY, useFusionStore } from './fusionState';

const COLOURS = DISTINCT_COLOURS.slice(0, 5);

const page = shopPage({ id: 1, name: '融图店' }, () => {
  useFusionStore.getState().clearTasks();
});

const showFusion = () => page.show(inApp(<EcommerceFusion />));
async function showPage(products: number, backgrounds: number) {
  sessionStorage.setItem(
    'productFusion:productImages',
    JSON.stringify(COLOURS.slice(0, products).map(dataUrl)),
  );
  sessionStorage.setItem(
    'productFusion:backgroundImages',
    JSON.stringify(COLOURS.slice(products, products + backgrounds).map(dataUrl)),
  );
  await showFusion();
}

const finish = page.finish;
const newest = page.taskIds;

async function analyse(answer: string) {
  page.service.state.answerQueues.set('image_analysis', [answer]);
  const before = newest('image_analysis').length;
  await click(button('商品融合分析'));
  await until(() => expect(newest('image_analysis').length).toBe(before + 1));
  const id = newest('image_analysis').at(-1)!;
  await until(() => expect(useStore.getState().runningTasks.some((t) => t.id === id)).toBe(true));
  await finish([id]);
}

const controlText = (key: string) =>
  document.querySelector(`[data-testid="control-${key}"]`)?.textContent ?? '';
const colourOfUpload = (url: string) => {
  const name = url.split('/').pop()!;
  const png = decodePng(page.service.state.uploads.get(name).bytes);
  return [...png.data.subarray(0, 3)];
};
const manifests = () =>
  readdirSync(join(page.shopRoot, '功能图', '智能融图'))
    .filter((n) => n.startsWith('_set_'))
    .map((n) => JSON.parse(readFileSync(join(page.shopRoot, '功能图', '智能融图', n), 'utf8')));

describe('analysis', { timeout: 120000 }, () => {
  it('merges the answer’s controls and names the suggested mode', async () => {
    await showPage(2, 3);
    await analyse(FUSION_SINGLE_QUOTES);
    await until(() => expect(page.toasted()).toContain('商品融合分析完成，12 项参数已自动预填'));
    expect(page.toasted()).toContain('分析建议模式: 风格参考。当前可点击 Segmented 切换。');
    expect(controlText('lighting')).toBe('柔光');
    expect(controlText('tone')).toBe('暖色');
    // Controls the answer leaves alone keep the mode's defaults.
    expect(controlText('placement')).toBe('桌面');
    const [request] = page.service.state.requests.filter((r: any) => r.path === '/prompts/image-analysis');
    expect(request.body.images).toHaveLength(5);
    expect(request.body.system_prompt).toContain('只输出【STRUCTURED_DATA】后接合法 JSON 对象');
    expect(request.body.prompt).toContain('3-5=背景图');
  });

  it('an answer without an object fills the prompt box and keeps the controls', async () => {
    await showPage(1, 1);
    await analyse(FUSION_PROSE);
    await until(() => expect(page.toasted()).toContain('商品融合分析完成'));
    expect(page.toasted()).not.toContain('商品融合分析完成，12 项参数已自动预填');
    const box = document.querySelector('[data-testid="fusion-box"]') as HTMLTextAreaElement;
    expect(box.value).toBe(FUSION_PROSE);
    expect(controlText('lighting')).toBe('自动');
  });
});

describe('generation', { timeout: 120000 }, () => {
  it('sends main_poster drawings with products then backgrounds; two results at once both land in the manifest', async () => {
    await showPage(2, 3);
    await analyse(FUSION_PROSE);
    await click(button('生成智能融图'));
    await until(() => expect(page.service.state.drawings).toHaveLength(3));
    for (const d of page.service.state.drawings) {
      expect(d.taskType).toBe('main_poster');
      expect(d.negativePrompt).toBe(FUSION_NEGATIVE_PROMPT);
      expect(d.references.map((r: any) => colourOfUpload(r.url))).toEqual(COLOURS);
      expect(colourOfUpload(d.imageUrl)).toEqual(COLOURS[0]);
      expect(d.extra.mode).toBe('reuse');
    }
    expect(page.service.state.drawings.map((d: any) => d.extra.position_id)).toEqual([
      'reuse_1',
      'reuse_2',
      'reuse_3',
    ]);
    expect(page.service.state.drawings[0].prompt).toContain('- 图片 3-5：背景/场景参考图');
    await until(() => expect(manifests()).toHaveLength(1));

    const ids = page.service.state.drawings.map((d: any) => d.taskId);
    await finish(ids.slice(0, 2));
    await until(() =>
      expect(manifests()[0].images.filter((s: any) => s.status === 'success')).toHaveLength(2),
    );
    await finish(ids.slice(2));
    await until(() => expect(text()).toContain('✓3'));
    const [manifest] = manifests();
    expect(manifest).toMatchObject({ taskType: 'product_fusion', mode: 'reuse', backgroundImageCount: 3 });
    const files = readdirSync(join(page.shopRoot, '功能图', '智能融图')).filter((n) => n.endsWith('.png'));
    expect(manifest.images.map((s: any) => s.fileName).sort()).toEqual(files.sort());
    // The runs are done: nothing is left to finish.
    expect(localStorage.getItem(FUSION_RUNS_KEY)).toBeNull();
  });

  it('pure AI sends the products only; "保存到作品库" saves an unsaved result and registers it', async () => {
    await showPage(1, 2);
    await analyse(FUSION_PROSE);
    await click(
      [...document.querySelectorAll('.ant-segmented-item')].find((e) => e.textContent === '纯AI场景'),
    );
    await click(button('生成智能融图'));
    // The backgrounds left over from the other mode still set the count, but are not sent.
    await until(() => expect(page.service.state.drawings).toHaveLength(2));
    for (const d of page.service.state.drawings) expect(d.references).toHaveLength(1);
    await until(() => expect(manifests()).toHaveLength(1));
    // The first result cannot be downloaded at all: it is shown from its address, unsaved.
    page.service.switches.set([
      { path: '/proxy/proxy-image', status: 500, times: 2 },
      { path: '/media/generated', status: 500, times: 2 },
    ]);
    const [first, second] = page.service.state.drawings.map((d: any) => d.taskId);
    await finish([first]);
    await until(() => expect(text()).toContain('✓1'));
    expect(manifests()[0].images.find((s: any) => s.positionId === 'pure_ai_1').fileName).toBe('');
    page.service.switches.reset();
    await finish([second]);
    await until(() => expect(text()).toContain('✓2'));
    await click(button('保存到作品库'));
    await until(() => expect(page.toasted()).toContain('已保存 2 张到作品库'));
    const slot = manifests()[0].images.find((s: any) => s.positionId === 'pure_ai_1');
    expect(slot.status).toBe('success');
    expect(readdirSync(join(page.shopRoot, '功能图', '智能融图'))).toContain(slot.fileName);
    const task = useFusionStore.getState().tasks.find((t) => t.positionId === 'pure_ai_1')!;
    expect(task.versions[0].localPath).toBe(slot.localPath);
  });

  it('a reload in the middle of a run still finishes the run into its manifest', async () => {
    await showPage(1, 2);
    await analyse(FUSION_PROSE);
    await click(button('生成智能融图'));
    await until(() => expect(manifests()).toHaveLength(1));
    const ids = page.service.state.drawings.map((d: any) => d.taskId);
    await page.unmount();
    // What the shell does before it mounts a reloaded document.
    clearPagePersistence();
    pageReset();
    await showFusion();
    expect(useFusionStore.getState().tasks).toEqual([]);
    await finish(ids);
    await until(() =>
      expect(manifests()[0].images.map((s: any) => s.status)).toEqual(['success', 'success']),
    );
    expect(useFusionStore.getState().tasks).toEqual([]);
    expect(localStorage.getItem(FUSION_RUNS_KEY)).toBeNull();
  });
});

describe('pressed twice, run twice', { timeout: 120000 }, () => {
  it('a second press while the run goes out pays nothing; a later run leaves the earlier one to finish into its set', async () => {
    registerTaskSaver('fusion-set', fusionSetSaver);
    await showPage(1, 2);
    await analyse(FUSION_PROSE);
    const generate = button('生成智能融图')!;
    await act(async () => {
      generate.click();
      generate.click();
    });
    await until(() => expect(manifests()).toHaveLength(1));
    expect(page.service.state.drawings).toHaveLength(2);
    const first = page.service.state.drawings.map((d: any) => d.taskId);
    // A new run while the first one's pictures are still being drawn takes the list.
    await click(button('生成智能融图'));
    await until(() => expect(manifests()).toHaveLength(2));
    expect(page.service.state.drawings).toHaveLength(4);
    // The first run's pictures arrive with the page still open: saved once each, into their own set.
    await finish(first);
    const slotsOf = (ids: number[]) =>
      manifests()
        .flatMap((m) => m.images)
        .filter((s: any) => ids.includes(s.taskId));
    await until(() => expect(slotsOf(first).map((s: any) => s.status)).toEqual(['success', 'success']));
    const files = readdirSync(join(page.shopRoot, '功能图', '智能融图')).filter((n) => n.endsWith('.png'));
    expect(
      slotsOf(first)
        .map((s: any) => s.fileName)
        .sort(),
    ).toEqual(files.sort());
    expect(useFusionStore.getState().tasks.map((t) => t.taskId)).toEqual(
      page.service.state.drawings.slice(2).map((d: any) => d.taskId),
    );
  });
});

describe('refusals', () => {
  it('generation needs an analysis even with a filled prompt box', async () => {
    await showPage(1, 1);
    await typeInto(document.querySelector('[data-testid="fusion-box"]'), '北欧摇椅');
    const generate = button('生成智能融图') as HTMLButtonElement;
    expect(generate.disabled).toBe(true);
    expect(page.service.state.drawings).toHaveLength(0);
  });
});
