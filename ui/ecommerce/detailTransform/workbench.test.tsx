// The detail-set workbench against the stand-in and a shop folder on disk: the two analysis passes and their
// bodies, positions for every reference even when the plan has fewer pages, quick replace sending the
// products then the template, the replica sending the products only, a lost receipt shown as "提交确认中"
// until its result arrives, one that never reached the service failing once the poller gives up, a page left
// and mounted again mid-run, positions restored with a lost receipt whose run is gone, and the set file of a
// run with every slot in page order.
import { act } from 'react';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { DISTINCT_COLOURS } from '@test/pngFixtures';
import { useStore } from '@core/session/store';
import { GIVEN_UP_TEXT, GIVE_UP_MS, pollRunningTasks, reconcileOrphanTasks } from '@core/tasks/taskPoller';
import { submitTask } from '@core/tasks/unifiedSubmit';
import { click } from '@test/render';
import { shopPage } from '@test/shopPage';
import { inApp } from '@test/fixturesApp';
import { text, untilPasses as until, buttonStarting as button } from '@test/finders';
import { solidPng, solidPngUrl as dataUrl } from '../../e2e/support/png';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { decodePng } from '../../../tests/service/lib/png.mjs';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { FACTS_IN_FENCE, fewerPages, thinkAndTwoFences } from '../../../tests/service/lib/detailAnswers.mjs';
import { replaceConfig, replicaConfig, type DetailSetConfig } from './config';
import { detailEngine, registerSetSlot } from './detailEngine';
import EcommerceDetailReplace from './EcommerceDetailReplace';
import EcommerceDetailReplica from './EcommerceDetailReplica';

const COLOURS = DISTINCT_COLOURS;

const page = shopPage({ id: 1, name: '详情店' }, (service) => {
  for (const c of [replaceConfig, replicaConfig])
    detailEngine(c).board.set({ tasks: [], groupId: null, title: undefined, generating: false });
  service.state.positionBehaviour.clear();
  sessionStorage.clear();
});

/** Mounts the page over a stored record of pictures (and whatever else the record should hold). */
async function showPage(
  config: DetailSetConfig,
  products: number,
  references: number,
  stored: Record<string, unknown> = {},
) {
  sessionStorage.setItem(
    config.sessionTaskKey,
    JSON.stringify({
      productImages: COLOURS.slice(0, products).map(dataUrl),
      referenceImages: COLOURS.slice(products, products + references).map(dataUrl),
      ...stored,
    }),
  );
  const Page = config.mode === 'replace' ? EcommerceDetailReplace : EcommerceDetailReplica;
  await page.show(inApp(<Page />));
}

const finish = page.finish;
const newest = page.taskIds;
const colourOf = (url: string) => {
  const bytes = url.startsWith('data:')
    ? Buffer.from(url.slice(url.indexOf(',') + 1), 'base64')
    : page.service.state.uploads.get(url.split('/').pop()!).bytes;
  return [...decodePng(bytes).data.subarray(0, 3)];
};
const folderOf = (config: DetailSetConfig) => join(page.shopRoot, '功能图', config.title);
const manifests = (config: DetailSetConfig) => {
  const dir = folderOf(config);
  return existsSync(dir)
    ? readdirSync(dir)
        .filter((n) => n.startsWith('_set_'))
        .map((n) => JSON.parse(readFileSync(join(dir, n), 'utf8')))
    : [];
};

const pngsOf = (config: DetailSetConfig) =>
  existsSync(folderOf(config)) ? readdirSync(folderOf(config)).filter((n) => n.endsWith('.png')) : [];

/** Answers the next analysis task with the text once it runs. */
async function answerAnalysis(answer: string) {
  const before = newest('image_analysis').length;
  page.service.state.answerQueues.set('image_analysis', [answer]);
  await until(() => expect(newest('image_analysis').length).toBe(before + 1));
  await finish([newest('image_analysis').at(-1)!]);
}

describe('the replace page', { timeout: 120000 }, () => {
  it('quick replace with an empty prompt: products then each template, every slot in page order', async () => {
    await showPage(replaceConfig, 2, 3);
    expect(text()).toContain('💡 快速替换模式');
    await click(button('生成替换详情页'));
    await until(() => expect(page.service.state.drawings).toHaveLength(3));
    const drawings = [...page.service.state.drawings].sort(
      (a: any, b: any) => a.extra.replace_page_index - b.extra.replace_page_index,
    );
    drawings.forEach((d: any, k: number) => {
      expect(d.taskType).toBe('detail_replace');
      expect(d.images.map(colourOf)).toEqual([COLOURS[0], COLOURS[1], COLOURS[2 + k]]);
      expect(d.extra).toMatchObject({
        template_image_index: 3,
        replace_page_index: k + 1,
        replace_total_pages: 3,
        prompt_mode: 'fast_replace',
        position_id: `page-${k + 1}`,
        width: 672,
        height: 1024,
      });
      expect(d.prompt).toContain(`本次只生成第 ${k + 1}/3 张详情页`);
    });
    await finish(drawings.map((d: any) => d.taskId).reverse());
    await until(() => expect(text()).toContain('✓3'));
    const [m] = manifests(replaceConfig);
    expect(m.images.map((s: any) => s.positionId)).toEqual(['page-1', 'page-2', 'page-3']);
    expect(m.images.every((s: any) => s.status === 'success' && s.fileName)).toBe(true);
    expect(m).toMatchObject({
      promptMode: 'fast_replace',
      taskType: 'detail_page_replace',
      referenceImageCount: 3,
    });
    expect(m).not.toHaveProperty('analysisSummary');
    expect(JSON.stringify(m)).not.toContain('data:image');
    const files = readdirSync(folderOf(replaceConfig)).filter((n) => n.endsWith('.png'));
    expect(files.sort()).toEqual(m.images.map((s: any) => s.fileName).sort());
  });

  it('a lost receipt shows "提交确认中" and then its result, submitted once', async () => {
    page.service.state.positionBehaviour.set('page-1', { dropReply: true });
    await showPage(replaceConfig, 1, 1);
    await click(button('生成替换详情页'));
    await until(() => expect(text()).toContain('提交确认中'), 60000);
    expect(page.toasted().some((t) => t.startsWith('有 1 张的提交回执未收到'))).toBe(true);
    await until(() => expect(page.service.state.drawings).toHaveLength(1));
    for (let i = 0; i < 100 && !text().includes('生成中'); i++) {
      await act(() => reconcileOrphanTasks());
      await act(async () => new Promise((r) => setTimeout(r, 200)));
    }
    await finish([page.service.state.drawings[0].taskId]);
    await until(() => expect(text()).toContain('✓1'), 60000);
    await act(async () => new Promise((r) => setTimeout(r, 3000)));
    expect(page.service.state.drawings).toHaveLength(1);
    // Saved once: the page's own look-up of restored receipts leaves a running run's receipt alone.
    expect(pngsOf(replaceConfig)).toHaveLength(1);
  });
});

const positionOf = (config: DetailSetConfig, id: string) =>
  detailEngine(config)
    .board.get()
    .tasks.find((t) => t.positionId === id);
const card = (id: string) => document.querySelector(`[data-testid="set-card-${id}"]`) as HTMLElement;
const retryOn = (id: string) =>
  [...card(id).querySelectorAll('button')].find((b) => (b.textContent ?? '').replace(/\s/g, '') === '重试');
const placeholders = () =>
  useStore.getState().runningTasks.filter((t) => String(t.id).startsWith('pending-'));
/** The poller's look-up of lost receipts, repeated until the page.service's task is adopted. */
async function adoptLost() {
  for (let i = 0; i < 50 && !useStore.getState().runningTasks.some((t) => t.reconciledFrom); i++) {
    await act(() => reconcileOrphanTasks());
    await act(async () => new Promise((r) => setTimeout(r, 100)));
  }
  expect(useStore.getState().runningTasks.some((t) => t.reconciledFrom)).toBe(true);
}
/** The poller giving up on placeholders the page.service never saw, without waiting its 300 s (and more). */
async function giveUp() {
  for (const p of placeholders())
    useStore.getState().updateRunningTask(p.id, { submittedAt: Date.now() - GIVE_UP_MS - 60000 });
  await act(() => reconcileOrphanTasks());
  expect(placeholders().every((p) => p.status === 'failed')).toBe(true);
}

describe('submission receipts that never arrive', { timeout: 120000 }, () => {
  it('a submission that never reached the page.service fails once the poller gives up, and "重试" draws it', async () => {
    page.service.switches.set({ path: '/tasks/drawing', method: 'POST', drop: true, times: 1 });
    await showPage(replaceConfig, 1, 2);
    await click(button('生成替换详情页'));
    await until(() => expect(text()).toContain('提交确认中'), 60000);
    await until(() => expect(page.service.state.drawings).toHaveLength(1));
    const lost = detailEngine(replaceConfig)
      .board.get()
      .tasks.find((t) => t.status === 'unconfirmed')!;
    await finish([page.service.state.drawings[0].taskId]);
    await until(() => expect(text()).toContain('✓1'));
    // The page.service has no task for it: a look-up adopts nothing and the position keeps waiting.
    await act(() => reconcileOrphanTasks());
    await act(async () => new Promise((r) => setTimeout(r, 4500)));
    expect(positionOf(replaceConfig, lost.positionId)?.status).toBe('unconfirmed');
    await giveUp();
    await until(
      () =>
        expect(positionOf(replaceConfig, lost.positionId)).toMatchObject({
          status: 'failed',
          error: GIVEN_UP_TEXT,
        }),
      20000,
    );
    expect(card(lost.positionId).textContent).toContain('生成失败');
    expect(text()).toContain('✗1');
    // Never submitted again on its own.
    expect(page.service.state.drawings).toHaveLength(1);
    await click(retryOn(lost.positionId));
    await until(() => expect(page.service.state.drawings).toHaveLength(2));
    expect(page.service.state.drawings[1].extra.position_id).toBe(lost.positionId);
    await finish([page.service.state.drawings[1].taskId]);
    await until(() => expect(text()).toContain('✓2'));
    const [m] = manifests(replaceConfig);
    expect(m.images.map((s: any) => [s.positionId, s.status])).toEqual([
      ['page-1', 'success'],
      ['page-2', 'success'],
    ]);
    expect(pngsOf(replaceConfig)).toHaveLength(2);
  });

  it('"重试" of a page that no set file names saves it under a new group id and starts that set file', async () => {
    await showPage(replaceConfig, 1, 2, {
      tasks: ['page-1', 'page-2'].map((id, k) => ({
        positionId: id,
        positionLabel: `第${k + 1}页`,
        taskId: '',
        status: 'failed',
        error: '提交失败',
        versions: [],
        currentVersion: 0,
        prompt: '',
      })),
    });
    expect(detailEngine(replaceConfig).board.get().groupId).toBeNull();
    await click(retryOn('page-2'));
    await until(() => expect(page.service.state.drawings).toHaveLength(1));
    expect(page.service.state.drawings[0].extra).toMatchObject({
      position_id: 'page-2',
      replace_page_index: 2,
    });
    await finish([page.service.state.drawings[0].taskId]);
    await until(() => expect(text()).toContain('✓1'));
    const groupId = detailEngine(replaceConfig).board.get().groupId!;
    expect(groupId).toMatch(/^replace-\d+-[0-9a-z]{6}$/);
    const [m] = manifests(replaceConfig);
    expect(m).toMatchObject({
      groupId,
      promptMode: 'fast_replace',
      taskType: 'detail_page_replace',
      referenceImageCount: 2,
    });
    expect(m.images).toEqual([
      expect.objectContaining({
        positionId: 'page-2',
        status: 'success',
        fileName: pngsOf(replaceConfig)[0],
      }),
    ]);
    expect(pngsOf(replaceConfig)).toHaveLength(1);
    expect(page.toasted()).toContain('重新生成完成');
  });

  it('a page left mid-run and mounted again shows what arrived meanwhile and finishes the rest once', async () => {
    page.service.state.positionBehaviour.set('page-2', { dropReply: true });
    await showPage(replaceConfig, 1, 3);
    await click(button('生成替换详情页'));
    await until(() => expect(text()).toContain('提交确认中'), 60000);
    await until(() => expect(page.service.state.drawings).toHaveLength(3));
    const taskOf = (n: number) =>
      page.service.state.drawings.find((d: any) => d.extra.replace_page_index === n).taskId;
    await page.unmount();
    // Away from the page: page 1's result arrives and the lost receipt of page 2 is adopted.
    await finish([taskOf(1)]);
    await adoptLost();
    await until(() => expect(positionOf(replaceConfig, 'page-1')?.status).toBe('success'));

    await showPage(replaceConfig, 1, 3);
    expect(document.querySelectorAll('[data-testid^="set-card-page-"]')).toHaveLength(3);
    await until(() => expect(text()).toContain('✓1'));
    await until(() => expect(positionOf(replaceConfig, 'page-2')?.status).toBe('running'), 20000);
    await finish([taskOf(2), taskOf(3)]);
    await until(() => expect(text()).toContain('✓3'), 60000);
    await act(() => pollRunningTasks());
    await act(async () => new Promise((r) => setTimeout(r, 300)));
    expect(page.service.state.drawings).toHaveLength(3);
    const [m] = manifests(replaceConfig);
    expect(m.images.map((s: any) => [s.positionId, s.status])).toEqual([
      ['page-1', 'success'],
      ['page-2', 'success'],
      ['page-3', 'success'],
    ]);
    expect(m.images[1].taskId).toBe(String(taskOf(2)));
    expect(pngsOf(replaceConfig).sort()).toEqual(m.images.map((s: any) => s.fileName).sort());
  });

  // A position restored as "提交确认中" whose run is gone (its document was left or reloaded): the page looks
  // its placeholder up in the running-task store when it mounts.
  it.each([
    { lost: 'created', shows: '生成中', status: 'success', error: undefined },
    { lost: 'never', shows: '生成失败', status: 'failed', error: GIVEN_UP_TEXT },
    { lost: 'unknown', shows: '生成失败', status: 'failed', error: '提交未成功' },
  ] as const)('restored with a lost receipt ($lost) ends $status', async (c) => {
    const engine = detailEngine(replaceConfig);
    const groupId = `replace-${Date.now()}-restor`;
    await registerSetSlot(
      engine,
      page.shopRoot,
      groupId,
      { title: '替换-001', createdAt: new Date().toISOString(), taskType: replaceConfig.saveTaskType },
      {
        positionId: 'page-1',
        positionLabel: '第1页',
        fileName: '',
        prompt: '',
        taskId: '',
        status: 'queued',
      },
    );
    let tempId = `pending-1-${Date.now()}`;
    if (c.lost !== 'unknown') {
      if (c.lost === 'created') page.service.state.positionBehaviour.set('page-1', { dropReply: true });
      else page.service.switches.set({ path: '/tasks/drawing', method: 'POST', drop: true, times: 1 });
      const e: any = await submitTask({
        taskType: 'detail_replace',
        prompt: `替换详情页第 1 页（${c.lost}），只此一张`,
        extra: { position_id: 'page-1' },
      }).catch((err) => err);
      tempId = e.__amqkTempId;
      expect(tempId).toMatch(/^pending-/);
      // As the run did: the page, not the global poller, saves what the placeholder becomes.
      useStore.getState().updateRunningTask(tempId, { resultData: { saved: true, savedPaths: [] } });
      await (c.lost === 'created' ? adoptLost() : giveUp());
    }
    await showPage(replaceConfig, 1, 1, {
      tasks: [
        {
          positionId: 'page-1',
          positionLabel: '第1页',
          taskId: '',
          status: 'unconfirmed',
          tempId,
          versions: [],
          currentVersion: 0,
          prompt: '',
        },
      ],
      taskGroupId: groupId,
      currentSetTitle: '替换-001',
    });
    await until(() => expect(card('page-1').textContent).toContain(c.shows), 20000);
    if (c.status === 'success') {
      const taskId = page.service.state.drawings[0].taskId;
      expect(positionOf(replaceConfig, 'page-1')?.taskId).toBe(String(taskId));
      await finish([taskId]);
      await until(() => expect(text()).toContain('✓1'), 60000);
      await until(() => expect(manifests(replaceConfig)[0].images[0].status).toBe('success'));
      expect(manifests(replaceConfig)[0].images[0]).toMatchObject({
        taskId: String(taskId),
        fileName: pngsOf(replaceConfig)[0],
      });
      await act(() => pollRunningTasks());
      await act(async () => new Promise((r) => setTimeout(r, 300)));
      expect(pngsOf(replaceConfig)).toHaveLength(1);
    } else {
      expect(positionOf(replaceConfig, 'page-1')).toMatchObject({ status: 'failed', error: c.error });
      expect(retryOn('page-1')).toBeTruthy();
    }
    expect(page.service.state.drawings).toHaveLength(c.lost === 'created' ? 1 : 0);
  });
});

describe('the replica page', { timeout: 120000 }, () => {
  it('two passes with their own pictures; five positions for a three-page plan; drawings get the products only', async () => {
    await showPage(replicaConfig, 2, 5);
    expect((button('生成复刻详情页') as HTMLButtonElement).disabled).toBe(true);
    await click(button('复刻分析'));
    await answerAnalysis(FACTS_IN_FENCE);
    await answerAnalysis(fewerPages(3));
    await until(() => expect(page.toasted()).toContain('复刻分析完成，已识别 5 张参考详情页'));
    expect(page.toasted()).toContain(
      '图片分析返回 3 页，少于参考图 5 张；缺失页将使用当前摘要兜底，建议重新分析',
    );
    const bodies = page.service.state.requests
      .filter((r: any) => r.path === '/prompts/image-analysis')
      .map((r: any) => r.body);
    expect(bodies[0].images.map(colourOf)).toEqual(COLOURS.slice(0, 2));
    expect(bodies[0].system_prompt).toContain('你是一名电商商品分析师。');
    expect(bodies[1].images.map(colourOf)).toEqual(COLOURS.slice(2, 7));
    expect(bodies[1]).toMatchObject({ product_image_count: 0, reference_detail_image_count: 5 });
    expect(bodies[1].prompt).toContain('"cat":"床头柜"');
    expect(bodies[1].prompt.split('\n')[0]).toBe(
      '所有图均为参考优秀详情页（共 5 张），按上传顺序逐页对应。输出语言:简体中文。',
    );
    expect(document.querySelectorAll('[data-testid^="set-card-page-"]')).toHaveLength(5);

    await click(button('生成复刻详情页'));
    await until(() => expect(page.service.state.drawings).toHaveLength(5));
    for (const d of page.service.state.drawings) {
      expect(d.images.map(colourOf)).toEqual(COLOURS.slice(0, 2));
      expect(d.extra).not.toHaveProperty('template_image_index');
      expect(d.extra).toMatchObject({
        prompt_mode: 'replica',
        output_language: 'zh-CN',
        width: 768,
        height: 1024,
      });
    }
    const byPage = (n: number) =>
      page.service.state.drawings.find((d: any) => d.extra.replica_page_index === n);
    expect(byPage(1).prompt).toContain('PLAN1');
    expect(byPage(1).prompt).toContain('【复刻约束】');
    expect(byPage(5).prompt).not.toContain('页面类型');
    await finish(page.service.state.drawings.map((d: any) => d.taskId));
    await until(() => expect(text()).toContain('✓5'));
    const [m] = manifests(replicaConfig);
    expect(m.promptMode).toBe('replica');
    expect(m.analysisSummary.shared).toContain('设计风格：北欧简约。【复刻约束】');
  });

  it('an answer with a think block and two fences takes the fuller plan', async () => {
    await showPage(replicaConfig, 1, 2);
    await click(button('复刻分析'));
    await answerAnalysis(FACTS_IN_FENCE);
    await answerAnalysis(thinkAndTwoFences(2));
    await until(() => expect(page.toasted()).toContain('复刻分析完成，已识别 2 张参考详情页'));
    expect(text()).toContain('第2页 Page2');
    expect(page.toasted().some((t) => t.startsWith('图片分析返回'))).toBe(false);
  });
});

describe('set file writes at the same moment', { timeout: 120000 }, () => {
  it('two results, an inpaint and "保存到作品库" at once keep every slot and header field', async () => {
    await showPage(replaceConfig, 1, 3);
    await click(button('生成替换详情页'));
    await until(() => expect(page.service.state.drawings).toHaveLength(3));
    const ids = [...page.service.state.drawings]
      .sort((a: any, b: any) => a.extra.replace_page_index - b.extra.replace_page_index)
      .map((d: any) => d.taskId);
    await finish([ids[0]]);
    await until(() => expect(text()).toContain('✓1'));
    const engine = detailEngine(replaceConfig);
    const groupId = engine.board.get().groupId!;
    const [before] = manifests(replaceConfig);
    const inpainted = page.host.write(
      page.shopRoot,
      'gallery/xiangqingye-tihuan',
      'inpaint-1.png',
      solidPng(8, 8, [1, 2, 3]),
    );
    for (const id of ids.slice(1)) page.service.state.tasks.get(id).finishNow();
    await act(async () => {
      await Promise.all([
        pollRunningTasks(),
        engine.registerInpaint(
          'page-1',
          { savedPath: inpainted, fileName: 'inpaint-1.png', saveFolder: 'gallery/xiangqingye-tihuan' },
          page.shopRoot,
        ),
        click(button('保存到作品库')),
      ]);
    });
    await until(() => expect(text()).toContain('✓3'));
    await until(() =>
      expect(manifests(replaceConfig)[0].images.filter((s: any) => s.status === 'success')).toHaveLength(3),
    );
    const [m] = manifests(replaceConfig);
    expect(m.groupId).toBe(groupId);
    expect(m.images.map((s: any) => s.positionId)).toEqual(['page-1', 'page-2', 'page-3']);
    expect(m.images[0].fileName).toBe('inpaint-1.png');
    expect(m).toMatchObject({
      createdAt: before.createdAt,
      title: before.title,
      params: before.params,
      promptMode: 'fast_replace',
      referenceImages: before.referenceImages,
    });
  });
});

describe('results that cannot be downloaded', { timeout: 120000 }, () => {
  it('a Base64-only result is saved; an address that cannot be downloaded without Base64 fails its page', async () => {
    page.service.state.positionBehaviour.set('page-1', { base64: true });
    await showPage(replaceConfig, 1, 2);
    await click(button('生成替换详情页'));
    await until(() => expect(page.service.state.drawings).toHaveLength(2));
    page.service.switches.set([
      { path: '/proxy/proxy-image', status: 500, times: 50 },
      { path: '/media/generated', status: 500, times: 50 },
    ]);
    await finish(page.service.state.drawings.map((d: any) => d.taskId));
    await until(() => expect(text()).toContain('✗1'));
    await until(() => expect(text()).toContain('✓1'));
    const tasks = detailEngine(replaceConfig).board.get().tasks;
    expect(tasks.find((t) => t.positionId === 'page-2')?.error).toBe('图片下载失败，且无 base64 兜底');
    const [m] = manifests(replaceConfig);
    expect(m.images.map((s: any) => s.status)).toEqual(['success', 'failed']);
    expect(readdirSync(folderOf(replaceConfig)).filter((n) => n.endsWith('.png'))).toEqual([
      m.images[0].fileName,
    ]);
    // No data address of a result is kept in the stored list.
    const stored = JSON.parse(sessionStorage.getItem(replaceConfig.sessionTaskKey) ?? '{}');
    expect(JSON.stringify(stored.tasks)).not.toContain('data:image');
  });
});
