// The product video's rows of the "every paid result saved exactly once" table, one suite per asset
// (keyframes, clips, narration, music, the film), so that no file of the table runs alone for long: what
// each asset is, how a fresh page gets to its button, and the suite that runs it through every disturbance
// (support/videoRows.ts) in real Chromium against the suite's stand-in.
// Buttons are found by a name that need not start their accessible name: one that has been busy may keep
// its spinner's "loading" label in its name for a while.
import type { Page } from 'playwright-core';
import { describe, it } from 'vitest';
import { browserSuite, shopFileNames, shopPage, toast } from './browserPage';
import { solidPng } from './png';
import { LEDGER_SCENARIOS, MASS_FOLDER, runVideoRow, type TaskAsset, type VideoAsset } from './videoRows';
import { pollerOf } from './poll';

export const SHOP = { id: 8, name: '视频店', rootPath: 'amq-video-shop' };
/** The names of the files in a shop folder ("功能图/MASS-半成品"). */
const shopFiles = (page: Page, folder: string) => shopFileNames(page, SHOP.rootPath, folder);
const poll = pollerOf(60000, 200);
const button = (page: Page, name: RegExp) => page.getByRole('button', { name });

/** A fresh page with its storyboard of two shots planned (and its set file written). */
async function planStoryboard(page: Page, colour: [number, number, number]): Promise<void> {
  await page.getByTestId('product-images-input').setInputFiles({
    name: 'cup.png',
    mimeType: 'image/png',
    buffer: solidPng(300, 300, colour),
  });
  await poll(() => page.getByTestId('product-images').locator('img').count()).toBe(1);
  await button(page, /^生成分镜/).click();
  await poll(() => page.locator('[data-testid^="shot-row-"]').count()).toBe(2);
  await poll(async () => (await shopFiles(page, MASS_FOLDER)).some((n) => n.startsWith('_video_set_'))).toBe(
    true,
  );
}

const keyframesDrawn = (page: Page) => poll(() => toast(page, '已按顺序完成 2/2 个关键帧').count()).toBe(1);

async function drawKeyframes(page: Page): Promise<void> {
  await button(page, /^绘制选中的关键帧/).click();
  await keyframesDrawn(page);
}

/** Both rows show their clip and nothing waits. */
async function clipsShown(page: Page): Promise<void> {
  for (const i of [1, 2]) await poll(() => page.getByTestId(`preview-${i}`).locator('video').count()).toBe(1);
  await poll(() => page.getByTestId('waiting-tasks').count()).toBe(0);
}

/** The shot index of a set file's shot id. */
const indexOf = (manifest: any, shotId: string) =>
  manifest.shots.find((x: any) => x.shotId === shotId)?.shotIndex as number;

const shotSlots = (role: string) => (m: any) =>
  (m.shots ?? []).map((x: any) => ({ key: x.shotId, fileName: x.files?.[role], status: x.statuses?.[role] }));

const isMusic = (t: any) =>
  t.params?.billing_task_id === 'music_generation' || Boolean(t.params?.params?.music_mode);

/** The preview of each filled shot shows its saved `element` (its keyframe picture or its clip). */
async function previewsShow(page: Page, filled: string[], manifest: any, element: 'img' | 'video') {
  for (const id of filled)
    await poll(() =>
      page
        .getByTestId(`preview-${indexOf(manifest, id)}`)
        .locator(element)
        .count(),
    ).toBe(1);
}

/** The set's one narration or music player shows its saved sound (the other has none). */
const oneSoundShown = (page: Page) =>
  poll(() => page.getByTestId('global-audio').locator('audio').count()).toBe(1);

/**
 * Presses a button that stays busy for its whole run: a second press finds it busy and does nothing (the
 * click is given up once the button does not take it).
 */
const pressBusy = (b: ReturnType<typeof button>, again = false) =>
  again ? b.click({ timeout: 5000 }).catch(() => undefined) : b.click();

export const KEYFRAME: TaskAsset = {
  name: 'keyframe',
  taskType: 'drawing',
  perRun: 2,
  atOnce: 1,
  prepare: (page) => planStoryboard(page, [200, 60, 60]),
  press: (page, again) => pressBusy(button(page, /绘制选中的关键帧|绘制中/), again),
  runEnded: keyframesDrawn,
  isMine: () => true,
  slotOf: (t) => String(t.params?.params?.shot_id ?? t.params?.shot_id),
  slots: shotSlots('storyboardImage'),
  checkShown: (page, filled, manifest) => previewsShow(page, filled, manifest, 'img'),
};

export const CLIP: TaskAsset = {
  name: 'clip',
  taskType: 'image_to_video',
  perRun: 2,
  atOnce: 2,
  submittedText: '视频生成任务已进入全局任务中心',
  refusal: '分镜 1、分镜 2 的视频正在生成中，未重复提交',
  async prepare(page) {
    await planStoryboard(page, [40, 120, 200]);
    await drawKeyframes(page);
  },
  press: (page) => button(page, /生成选中视频（/).click(),
  runEnded: clipsShown,
  isMine: () => true,
  slotOf: (t) => String(t.params?.shot_id),
  slots: shotSlots('shotVideo'),
  checkShown: (page, filled, manifest) => previewsShow(page, filled, manifest, 'video'),
};

export const SPEECH: TaskAsset = {
  name: 'speech',
  taskType: 'tts_speech',
  perRun: 1,
  atOnce: 1,
  submittedText: '口播 TTS 已进入全局任务中心',
  refusal: '当前方向的口播正在生成中，未重复提交',
  prepare: (page) => planStoryboard(page, [60, 200, 60]),
  press: (page) => button(page, /生成语音（/).click(),
  runEnded: oneSoundShown,
  isMine: (t) => !isMusic(t),
  slotOf: () => 'globalAudio',
  slots: (m) => [
    { key: 'globalAudio', fileName: m.audio?.globalAudioFileName, status: m.audio?.globalAudioStatus },
  ],
  checkShown: (page) => oneSoundShown(page),
};

export const MUSIC: TaskAsset = {
  name: 'music',
  taskType: 'tts_speech',
  perRun: 1,
  atOnce: 1,
  submittedText: '灵感模式音乐已提交',
  refusal: '当前方向的背景音乐正在生成中，未重复提交',
  prepare: (page) => planStoryboard(page, [200, 200, 60]),
  press: (page) => button(page, /生成音乐（/).click(),
  runEnded: oneSoundShown,
  isMine: isMusic,
  slotOf: () => 'globalMusic',
  slots: (m) => [
    { key: 'globalMusic', fileName: m.audio?.globalMusicFileName, status: m.audio?.globalMusicStatus },
  ],
  checkShown: (page) => oneSoundShown(page),
};

const filmsShown = (page: Page, n: number) => poll(() => page.getByTestId('work-card').count()).toBe(n);

/**
 * The film, composed by the service in a plain browser: no paid task, but one composition per press and
 * per film at a time, recorded once in the set file and shown once.
 */
export const FILM: VideoAsset = {
  name: 'film',
  perRun: 1,
  atOnce: 1,
  async prepare(page) {
    await planStoryboard(page, [120, 40, 200]);
    await drawKeyframes(page);
    await button(page, /^生成选中视频/).click();
    await clipsShown(page);
  },
  press: (page, again) => pressBusy(button(page, /合成完整视频|合成中/), again),
  runEnded: (page) => filmsShown(page, 1),
  slots: (m) => [{ key: 'film', fileName: m.finalVideoFileName, status: m.finalVideoStatus }],
  checkShown: (page, filled) => filmsShown(page, filled.length),
};

/** A row loads the page up to twice and waits for a storyboard, keyframes, clips and the asset's run. */
const ROW_TIMEOUT_MS = 300000;

/** A suite of its own (named `video-<asset>`) running `asset` through every disturbance. */
export function videoRowSuite(asset: VideoAsset): void {
  const suite = browserSuite(`video-${asset.name}`, { taskSocket: true });
  const table = {
    service: () => suite.service,
    newPage: () => shopPage(suite, SHOP, { width: 1600, height: 1000 }),
    rootPath: SHOP.rootPath,
  };
  describe('product video: every paid result saved exactly once', () => {
    describe(asset.name, () => {
      it.each(LEDGER_SCENARIOS.map((s) => [s]))(
        '%s',
        (scenario) => runVideoRow(table, asset, scenario),
        ROW_TIMEOUT_MS,
      );
    });
  });
}
