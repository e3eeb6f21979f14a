// The product-video page's runs against the stand-in service, with the shop folder on a real disk through
// the fake host: analyses, keyframes, clips, speech and music, composition and the reset.
import { existsSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { installFakeHost, type FakeHost } from '@test/fakeHost';
import type { StandIn } from '@test/standIn';
import {
  keepSignedIn,
  pointClientAt,
  requestsTo,
  startSignedIn,
  waitFor,
  type Toast,
} from '@test/taskHarness';
import { useStore } from '@core/session/store';
import { localStore, sessionStore } from '@core/session/storage';
import { taskStream } from '@core/tasks/taskStream';
import { setPngConverter } from '@core/tasks/unifiedSubmit';
import { readFileAsDataUrl } from '../storyboard';
import { makeShot } from '../storyboard/testShot';
import * as actions from './productVideoActions';
import { entriesToReattach } from './pageModel';
import { initialProductVideoState, pv, setPv, useProductVideoStore } from './productVideoStore';
import type { PageShot } from './pageTypes';
import type { GalleryItem } from '@media/fileSystem';

let service: StandIn;
let host: FakeHost;
let root: string;
let toasts: Toast[];
let n = 0;
keepSignedIn();

const PNG =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
const massDir = () => join(root, '功能图', 'MASS-半成品');
const control = (path: string, body: unknown) =>
  fetch(`${service.url}/__stand-in/${path}`, { method: 'POST', body: JSON.stringify(body) });
const texts = () => toasts.map((t) => String(t.content));

beforeAll(async () => {
  // jsdom draws no pictures: images are uploaded as they are.
  setPngConverter((blob) => readFileAsDataUrl(blob));
  service = await startSignedIn();
  host = installFakeHost();
});
// A test may leave clips, speech or music on their way: they are finished and their watchers waited for,
// so no watcher polls into the next test or past the suite.
afterEach(async () => {
  for (const t of service.state.tasks.values()) (t as { finishNow?: () => void }).finishNow?.();
  await waitFor(() => entriesToReattach(pv().tasks, new Set()).length === 0, 20000);
  // A watcher's last step, the set manifest's status, is written after its entry has left the list.
  for (let seen = -1; seen !== host.calls.length;) {
    seen = host.calls.length;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
});
afterAll(async () => {
  taskStream.disconnect();
  host.dispose();
  await service.close();
});
beforeEach(async () => {
  ({ toasts } = await pointClientAt(service));
  root = join(host.dir, `shop${++n}`);
  localStorage.setItem('modelConfigs', JSON.stringify(service.state.models));
  useStore.setState({
    modelConfigs: service.state.models,
    taskTypeConfigs: service.state.taskTypes,
    runningTasks: [],
    currentProject: { id: 1, name: '小店', rootPath: root },
  });
  useProductVideoStore.setState({
    ...initialProductVideoState(),
    hydrated: true,
    productImages: [PNG],
    selectedImageAnalysisModel: '1006',
    selectedVideoAnalysisModel: '1007',
    selectedDrawingModel: '1001',
    selectedVideoModel: '1103',
    selectedSpeechModel: '1301',
    selectedMusicModel: '1302',
  });
  service.state.requests.length = 0;
  service.state.taskBehaviour.durationMs = 60;
  for (const w of Object.values(actions.WAITS)) w.intervalMs = 100;
  // The host downloads result files natively, as the real one does.
  host.answer = (cmd, args) =>
    cmd === 'download_bytes'
      ? fetch(args.url).then(async (r) => new Uint8Array(await r.arrayBuffer()))
      : undefined;
  await fetch(`${service.url}/__stand-in/task-failures`, { method: 'DELETE' });
  await fetch(`${service.url}/__stand-in/settings`, { method: 'DELETE' });
});

/** Three shots of one set, tied to a fresh video set on disk. */
async function threeShots(durations = ['6', '6', '6']): Promise<PageShot[]> {
  setPv({
    cloneShots: durations.map((d, i) =>
      makeShot({
        id: `product_demo-A-S${i + 1}`,
        index: i + 1,
        title: `镜头${i + 1}`,
        duration: d,
        staticPrompt: `明亮客厅桌面上的雾白保温杯，第${i + 1}镜的静态画面，柔和自然光照亮杯身`,
        motionPrompt: `0~3s 镜头缓慢推近保温杯｜3~6s 手按下杯盖按键，杯盖弹开`,
      }),
    ),
  });
  const { assignVideoSets } = await import('./videoSet');
  const tied = await assignVideoSets(
    {
      root,
      shopName: '小店',
      source: { mode: '', ratio: '', resolution: '', totalDuration: '', modelName: '' },
    },
    pv().cloneShots,
    pv().directions,
  );
  setPv({ cloneShots: tied, activeSetId: '' });
  return tied;
}

const manifestOf = (shot: PageShot) =>
  JSON.parse(readFileSync(join(massDir(), `_video_set_${shot.videoSetGroupId}.json`), 'utf8'));

describe('analyses', () => {
  it('the merged analysis sends the first 7 images and writes the set files, then the next number', async () => {
    setPv({ productImages: [PNG, PNG, PNG, PNG], refImages: [PNG, PNG, PNG, PNG] });
    await actions.handleAnalyzeProduct();
    const [body] = requestsTo(service, '/prompts/image-analysis').map((r) => r.body);
    expect(body.taskType).toBe('image_analysis');
    expect(body.images).toHaveLength(7);
    expect(body.params.analysisKind).toBe('image_to_video_merged_analysis');
    expect(body.params.imageRoles).toEqual([
      ...Array(4).fill('product_reference'),
      ...Array(4).fill('style_reference'),
    ]);
    const s = pv();
    expect(s.cloneShots.map((x) => x.title)).toEqual(['工位开盖', '保温结果']);
    expect(s.activeDirectionId).toBe('product_demo');
    const files = readdirSync(massDir());
    for (const suffix of ['文件分镜表.json', '音频参数.json'])
      expect(files).toContain(`套视频名-小店-产品演示-001-${suffix}`);
    expect(manifestOf(s.cloneShots[0]).title).toBe('套视频名-小店-产品演示-001');
    // The first set's files are gone, its manifest stays: the next analysis takes 002.
    for (const f of files) if (!f.startsWith('_video_set_')) rmSync(join(massDir(), f));
    await actions.handleAnalyzeProduct();
    expect(manifestOf(pv().cloneShots[0]).title).toBe('套视频名-小店-产品演示-002');
    expect(texts()).toContain('已生成 1 个方向，2 个分镜');
  });

  it('a damaged answer warns and keeps the old storyboard', async () => {
    const old = await threeShots();
    await control('settings', { storyboardFixtures: { image_to_video_merged_analysis: 'merged-prose.txt' } });
    await actions.handleAnalyzeProduct();
    expect(pv().cloneShots.map((x) => x.id)).toEqual(old.map((x) => x.id));
    expect(pv().storyboardWarnings.some((w) => w.startsWith('商品分析完成但分镜编排解析失败：'))).toBe(true);
  });

  it('a reference video whose length cannot be read submits nothing', async () => {
    setPv({ mode: 'video_clone', referenceVideos: [{ name: 'v.mp4', localPath: '', url: '' }] });
    await actions.handleAnalyzeClone();
    expect(requestsTo(service, '/tasks/submit/video-clone-analysis')).toHaveLength(0);
    expect(texts()).toContain('无法读取参考视频时长，请重新上传参考视频');
    expect(pv().storyboardWarnings[0]).toMatch(/^无法获取参考视频真实时长/);
  });

  it('optimising without directions in the answer changes nothing', async () => {
    const old = await threeShots();
    setPv({ shotDirectionReviewResult: { overall_score: 80 } });
    await control('settings', { storyboardFixtures: { storyboard_optimize_text_only: 'review-intact.txt' } });
    await actions.handleOneClickOptimize();
    expect(pv().cloneShots).toEqual(old);
    expect(texts().some((t) => t.startsWith('分镜优化完成'))).toBe(false);
  });
});

describe('keyframes and clips', () => {
  it('draws the third keyframe unanchored when the second fails', async () => {
    const shots = await threeShots();
    await control('task-failures', {
      rules: [{ taskType: 'drawing', after: 1, times: 1, errorMessage: '绘图失败' }],
    });
    await actions.handleGenerateStoryboardImages();
    const drawings = requestsTo(service, '/tasks/drawing').map((r) => r.body);
    expect(drawings.map((b) => b.params.scene_anchor_url === null)).toEqual([true, false, true]);
    expect(pv().storyboardWarnings).toContain(
      '分镜 3「镜头3」:上一分镜(2)关键帧未完成,本镜作为场景首帧独立绘制',
    );
    expect(texts()).toContain('已按顺序完成 2/3 个关键帧');
    const m = manifestOf(shots[0]);
    expect(m.shots.map((x: any) => x.statuses.storyboardImage)).toEqual(['success', 'failed', 'success']);
    expect(existsSync(join(massDir(), m.shots[0].files.storyboardImage))).toBe(true);
    // The page claimed every keyframe: the poller saves no copy of its own.
    // Each keyframe is saved once, under its set name; no other folder of the shop gets a copy.
    const pngs = readdirSync(massDir()).filter((f) => f.endsWith('.png'));
    expect(pngs.sort()).toEqual([m.shots[0].files.storyboardImage, m.shots[2].files.storyboardImage].sort());
    expect(readdirSync(join(root, '功能图'))).toEqual(['MASS-半成品']);
  });

  it('sends a 7 s shot as 8 s on a model of 8 s only, with one warning', async () => {
    const shots = await threeShots(['7', '8', '6']);
    for (const s of shots)
      setPv({
        cloneShots: pv().cloneShots.map((x) =>
          x.id === s.id ? { ...x, previewRemoteUrl: PNG, selected: x.index === 1 } : x,
        ),
      });
    await actions.handleSubmit();
    const [body] = requestsTo(service, '/tasks/submit/image-to-video').map((r) => r.body);
    expect(body.duration).toBe(8);
    expect(body.params.effectiveDuration).toBe(8);
    expect(texts().filter((t) => t.startsWith('部分模型不支持原分镜时长'))).toEqual([
      '部分模型不支持原分镜时长，已按最接近的支持时长继续提交：1. 镜头1：7s→8s',
    ]);
    await waitFor(() => pv().cloneShots[0].status === 'video_done', 20000);
    expect(manifestOf(shots[0]).shots[0].statuses.shotVideo).toBe('success');
  });

  it('a failing second submission drafts shot 3 and still saves shot 1', async () => {
    await threeShots(['8', '8', '8']);
    setPv({ cloneShots: pv().cloneShots.map((x) => ({ ...x, previewRemoteUrl: PNG })) });
    await control('task-failures', {
      rules: [{ taskType: 'image_to_video', after: 1, stage: 'submit', errorMessage: '提交被拒' }],
    });
    await actions.handleSubmit();
    expect(pv().cloneShots.map((x) => x.status)).toEqual(['video_generating', 'draft', 'draft']);
    expect(texts()).toContain('提交被拒（分镜 2、分镜 3 未提交，已提交的镜头继续生成）');
    await waitFor(() => pv().cloneShots[0].status === 'video_done', 20000);
    expect(pv().cloneShots[0].videoLocalPath).toMatch(/视频片段\.mp4$/);
  });

  it('a lost submission reply: the clip is adopted and saved once, the next is sent, a second press pays nothing', async () => {
    const shots = await threeShots(['8', '8', '8']);
    setPv({
      cloneShots: pv().cloneShots.map((x) => ({ ...x, previewRemoteUrl: PNG, selected: x.index < 3 })),
    });
    actions.WAITS.reconcile.intervalMs = 100;
    await control('task-failures', {
      rules: [{ taskType: 'image_to_video', after: 0, times: 1, stage: 'reply' }],
    });
    service.state.taskBehaviour.durationMs = 1500;
    await actions.handleSubmit();
    expect(requestsTo(service, '/tasks/submit/image-to-video')).toHaveLength(2);
    expect(texts()).not.toContain('Network Error');
    expect(texts()).toContain(actions.LOST_REPLY_TEXT);
    await actions.handleSubmit();
    expect(requestsTo(service, '/tasks/submit/image-to-video')).toHaveLength(2);
    expect(texts()).toContain('分镜 1、分镜 2 的视频正在生成中，未重复提交');
    await waitFor(
      () =>
        pv()
          .cloneShots.slice(0, 2)
          .every((x) => x.status === 'video_done'),
      20000,
    );
    const m = manifestOf(shots[0]);
    expect(m.shots.map((x: any) => x.statuses.shotVideo)).toEqual(['success', 'success', 'pending']);
    const clips = readdirSync(massDir()).filter((f) => f.endsWith('.mp4'));
    expect(clips.sort()).toEqual([m.shots[0].files.shotVideo, m.shots[1].files.shotVideo].sort());
    expect(pv().cloneShots[0].videoTaskId).toEqual(expect.any(Number));
  });

  it('a clip finishing after the page let go is saved once by the runtime into its set and row', async () => {
    const { registerTaskSaver } = await import('@core/tasks/taskLedger');
    const { pollRunningTasks } = await import('@core/tasks/taskPoller');
    registerTaskSaver('video-asset', actions.videoAssetSaver);
    const shots = await threeShots(['8', '8', '8']);
    setPv({
      cloneShots: pv().cloneShots.map((x) => ({ ...x, previewRemoteUrl: PNG, selected: x.index === 1 })),
    });
    service.state.taskBehaviour.durationMs = 60_000;
    await actions.handleSubmit();
    // The page is left (or the window reloaded): its claims end, the runtime's poller sees the task end.
    actions.releaseSaveClaims();
    for (const t of service.state.tasks.values()) (t as { finishNow?: () => void }).finishNow?.();
    await pollRunningTasks();
    const name = manifestOf(shots[0]).shots[0].files.shotVideo;
    await waitFor(() => manifestOf(shots[0]).shots[0].statuses.shotVideo === 'success', 20000);
    expect(readdirSync(massDir()).filter((f) => f.endsWith('.mp4'))).toEqual([name]);
    // The page's own watcher comes to the same task: it shows the saved file and writes nothing again.
    await waitFor(() => pv().cloneShots[0].status === 'video_done', 20000);
    expect(pv().cloneShots[0].videoLocalPath?.split('/').pop()).toBe(name);
    expect(readdirSync(massDir()).filter((f) => f.endsWith('.mp4'))).toEqual([name]);
  });

  it('keyframes still drawn at a reload: each restored row waits for its task and shows it once saved', async () => {
    const shots = await threeShots();
    const { submitTask } = await import('@core/tasks/unifiedSubmit');
    const { taskId } = await submitTask({ taskType: 'drawing', prompt: '关键帧', model: '1001', count: 1 });
    // As page memory restores them: shot 1 was waiting for its task, shot 2 was cut before its task was known.
    setPv({
      cloneShots: pv().cloneShots.map((x) =>
        x.index === 1
          ? { ...x, status: 'storyboard_generating', storyboardTaskId: taskId }
          : x.index === 2
            ? { ...x, status: 'storyboard_generating' }
            : x,
      ),
    });
    actions.reattachWaitingEntries();
    actions.reattachWaitingEntries();
    await waitFor(() => pv().cloneShots[0].status === 'storyboard_done', 20000);
    const name = manifestOf(shots[0]).shots[0].files.storyboardImage;
    expect(pv().cloneShots[0].previewLocalPath?.split('/').pop()).toBe(name);
    expect(manifestOf(shots[0]).shots[0].statuses.storyboardImage).toBe('success');
    expect(pv().cloneShots[1].status).toBe('draft');
    expect(readdirSync(massDir()).filter((f) => f.endsWith('.png'))).toEqual([name]);
  });

  it('a failed clip shows its failure and reason on its row, and may be generated again', async () => {
    await threeShots(['8', '8', '8']);
    setPv({
      cloneShots: pv().cloneShots.map((x) => ({ ...x, previewRemoteUrl: PNG, selected: x.index === 1 })),
    });
    await control('task-failures', {
      rules: [{ taskType: 'image_to_video', after: 0, times: 1, errorMessage: '内容审核未通过' }],
    });
    await actions.handleSubmit();
    await waitFor(() => pv().cloneShots[0].status === 'failed', 20000);
    expect(pv().cloneShots[0].videoError).toBe('内容审核未通过');
    expect(texts()).toContain('分镜 1「镜头1」视频生成失败：内容审核未通过');
    await actions.handleSubmit();
    await waitFor(() => pv().cloneShots[0].status === 'video_done', 20000);
    expect(pv().cloneShots[0].videoError).toBeUndefined();
  });

  it('after an optimisation whose ids lack the set part, keyframes land in their set and row', async () => {
    const shots = await threeShots();
    setPv({ shotDirectionReviewResult: { overall_score: 80 } });
    await control('settings', {
      storyboardFixtures: { storyboard_optimize_text_only: 'optimize-intact.txt' },
    });
    await actions.handleOneClickOptimize();
    const now = pv().cloneShots;
    expect(now.map((x) => x.id)).toEqual(shots.slice(0, 2).map((x) => x.id));
    expect(now.every((x) => x.videoSetGroupId === shots[0].videoSetGroupId)).toBe(true);
    expect(manifestOf(shots[0]).shots.map((x: any) => x.shotId)).toEqual(now.map((x) => x.id));
    await actions.handleGenerateStoryboardImages();
    const m = manifestOf(shots[0]);
    expect(m.shots.map((x: any) => x.statuses.storyboardImage)).toEqual(['success', 'success']);
    expect(pv().cloneShots.map((x) => x.previewLocalPath?.split('/').pop())).toEqual(
      m.shots.map((x: any) => x.files.storyboardImage),
    );
    expect(readdirSync(massDir()).some((f) => f.startsWith('图生视频-'))).toBe(false);
  });

  it('a model of one image gets the keyframe alone', async () => {
    await threeShots(['10', '10', '10']);
    setPv({
      selectedVideoModel: '1102',
      cloneShots: pv().cloneShots.map((x) => ({ ...x, previewRemoteUrl: PNG, selected: x.index === 1 })),
    });
    await actions.handleSubmit();
    const [body] = requestsTo(service, '/tasks/submit/image-to-video').map((r) => r.body);
    expect(body.images).toHaveLength(1);
    expect(body.reference_images.map((r: any) => r.type)).toEqual(['keyframe']);
    expect(body.params.imageRoles).toEqual(['keyframe']);
  });

  it('a gallery card dropped on a row is read from the shop folder, not through the service', async () => {
    const [shot] = await threeShots();
    host.write(root, 'gallery/tusheng-shipin', 'card.png', Buffer.from(PNG.split(',')[1], 'base64'));
    const file = await actions.readGallerySnapshot({
      path: 'gallery/tusheng-shipin/card.png',
      name: 'card.png',
      category: 'tusheng-shipin',
    });
    await actions.handleDropStoryboardImage(shot.id, file);
    expect(pv().cloneShots[0].status).toBe('storyboard_done');
    expect(existsSync(join(massDir(), shot.videoSetFiles!.storyboardImage))).toBe(true);
    expect(service.state.requests.some((r: any) => r.path.startsWith('/proxy/read-image'))).toBe(false);
  });

  it('a set keeps its product photo: reopened from its card the page has it again', async () => {
    await actions.handleAnalyzeProduct();
    const [first] = pv().cloneShots;
    const photo = '套视频名-小店-产品演示-001-商品图01.png';
    expect(readFileSync(join(massDir(), photo))).toEqual(Buffer.from(PNG.split(',')[1], 'base64'));
    expect(manifestOf(first).inputImages).toEqual({ product: [photo], reference: [] });
    // A fresh page without photos opens the set from its card: the set's photo is its product photo.
    setPv({ ...initialProductVideoState(), hydrated: true });
    await actions.handleLoadVideoSet({ setGroupId: first.videoSetGroupId } as GalleryItem);
    expect(pv().productImages.map((u) => decodeURIComponent(u).split('/').pop())).toEqual([photo]);
    // Its file gone, a set leaves the page's photos as they are.
    rmSync(join(massDir(), photo));
    setPv({ productImages: [PNG] });
    await actions.handleLoadVideoSet({ setGroupId: first.videoSetGroupId } as GalleryItem);
    expect(pv().productImages).toEqual([PNG]);
  });
});

describe('speech and music', () => {
  it('a restored speech entry is saved as the direction narration', async () => {
    const shots = await threeShots();
    const { taskId } = await (
      await import('@core/tasks/unifiedSubmit')
    ).submitTask({
      taskType: 'tts_speech',
      prompt: '你好',
      model: '1301',
    });
    // As page memory restores it: a waiting entry nobody watches yet.
    setPv({
      tasks: [
        {
          id: taskId,
          label: '口播｜产品演示',
          status: 'TTS已提交，等待音频生成',
          outputKind: 'internal',
          kind: 'speech',
          directionId: 'product_demo',
        },
      ],
    });
    actions.reattachWaitingEntries();
    await waitFor(() => pv().tasks.length === 0, 20000);
    const d = pv().directions.find((x) => x.id === 'product_demo')!;
    expect(d.audioLocalPath).toMatch(/方向口播\.mp3$/);
    expect(pv().cloneShots.every((x) => !x.videoLocalPath)).toBe(true);
    const m = manifestOf(shots[0]);
    expect([m.audio.globalAudioStatus, m.audio.globalAudioFileName]).toEqual([
      'success',
      d.audioLocalPath!.split('/').pop(),
    ]);
  });

  it('lyrics music sends the tags 流行,民谣 to the custom model without a billing id', async () => {
    await threeShots();
    setPv({
      directions: pv().directions.map((d) =>
        d.id === 'product_demo'
          ? {
              ...d,
              musicMode: 'lyrics',
              musicTitle: '夏天',
              globalMusicDesc: '[Verse]啦啦',
              musicStyleDesc: '流行，民谣',
            }
          : d,
      ),
    });
    await actions.handleGenerateMusicForActiveDirection();
    const [body] = requestsTo(service, '/tasks/submit/tts-speech').map((r) => r.body);
    expect(body.params.tags).toBe('流行,民谣');
    expect(body.billing_task_id).toBeUndefined();
    expect(String(body.model_id)).toBe('1303');
    expect(texts()).toContain('歌词模式音乐已提交（目标时长 18 秒）');
  });
});

describe('composition and reset', () => {
  const clip = (name: string) => host.write(root, 'gallery/mass-banchengpin', name, 'x');
  /** The first two shots selected with their clips (and `shotAudio`, if given), the demo direction given `audio`. */
  const twoClips = (audio: Record<string, string>, shotAudio?: (i: number) => string | undefined) =>
    setPv({
      cloneShots: pv().cloneShots.map((x, i) => ({
        ...x,
        selected: i < 2,
        videoLocalPath: clip(`${i}.mp4`),
        ...(shotAudio ? { audioLocalPath: shotAudio(i) } : {}),
      })),
      directions: pv().directions.map((d) => (d.id === 'product_demo' ? { ...d, ...audio } : d)),
    });

  it('a shot with its own narration means no global narration; the film is recorded', async () => {
    const shots = await threeShots();
    twoClips({ audioLocalPath: clip('n.mp3') }, (i) => (i === 0 ? clip('0.mp3') : undefined));
    const sent: any[] = [];
    host.answer = (cmd, args) => {
      if (cmd !== 'compose_final_video') return undefined;
      sent.push(args.req);
      return {
        output_path: join(root, '功能图', '商品视频', args.req.output_file_name),
        mode: 'compose_with_narration',
        input_count: 2,
        has_narration: true,
        has_background_music: false,
      };
    };
    await actions.handleAssemble();
    expect(sent).toHaveLength(1);
    expect(sent[0].global_narration_path).toBeUndefined();
    expect(sent[0].shots.map((x: any) => x.index)).toEqual([1, 2]);
    expect(sent[0].output_file_name).toBe('套视频名-小店-产品演示-001-完整成片.mp4');
    expect(manifestOf(shots[0]).finalVideoStatus).toBe('success');
    expect(pv().tasks[0]).toMatchObject({ label: '完整成片（2镜头｜含口播）', outputKind: 'final_work' });
  });

  it('a set takes only its own narration and music; three quick presses compose once', async () => {
    const shots = await threeShots();
    // Another set's narration and music on the same direction.
    twoClips({ audioLocalPath: clip('other-n.mp3'), musicLocalPath: clip('other-m.mp3') });
    const sent: any[] = [];
    let release: () => void = () => undefined;
    host.answer = (cmd, args) => {
      if (cmd !== 'compose_final_video') return undefined;
      sent.push(args.req);
      return new Promise<void>((r) => (release = r)).then(() => ({
        output_path: join(root, '功能图', '商品视频', args.req.output_file_name),
        mode: 'concat_only',
        input_count: 2,
        has_narration: !!args.req.global_narration_path,
        has_background_music: !!args.req.background_music_path,
      }));
    };
    const presses = [actions.handleAssemble(), actions.handleAssemble(), actions.handleAssemble()];
    await waitFor(() => sent.length === 1);
    release();
    await Promise.all(presses);
    expect(sent).toHaveLength(1);
    expect(texts().filter((t) => t === '完整视频正在合成中，请等待当前合成完成后再试')).toHaveLength(2);
    expect(sent[0].global_narration_path).toBeUndefined();
    expect(sent[0].background_music_path).toBeUndefined();
    expect(pv().tasks[0].label).toBe('完整成片（2镜头｜无额外音频）');
    // The set's own narration, once saved, is the one composed.
    const own = manifestOf(shots[0]).audio.globalAudioFileName;
    clip(own);
    const { updateVideoSetStatus } = await import('./videoSet');
    await updateVideoSetStatus(root, shots[0].videoSetGroupId, undefined, 'globalAudio', 'success', {
      fileName: own,
    });
    const done = actions.handleAssemble();
    await waitFor(() => sent.length === 2);
    release();
    await done;
    expect(sent[1].global_narration_path.split('/').pop()).toBe(own);
    expect(sent[1].background_music_path).toBeUndefined();
  });

  it('the reset keeps every page running tasks and clears the page', () => {
    localStore.set('amq_running_tasks', JSON.stringify([{ id: 7, taskType: 'drawing', status: 'running' }]));
    sessionStore.set('pm_image-to-video', '{"mode":"video_clone"}');
    sessionStore.set('imageToVideo:productImages', '["x"]');
    sessionStore.set('pm_other-page', '{}');
    let reloaded = false;
    actions.handleReset(() => {
      reloaded = true;
    });
    expect(reloaded).toBe(true);
    expect(localStore.get('amq_running_tasks')).toContain('"id":7');
    expect(sessionStore.get('pm_image-to-video')).toBeNull();
    expect(sessionStore.get('imageToVideo:productImages')).toBeNull();
    expect(sessionStore.get('pm_other-page')).toBeNull();
  });
});
