// @vitest-environment node
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { VIDEO_DIRECTIONS, assertFrameContracts, parseTolerantJson } from '../storyboard';
import { makeShot } from '../storyboard/testShot';
import {
  SCENE_ANCHOR_NOTE,
  applyOptimization,
  beforeRestoreMemory,
  buildComposeRequest,
  buildKeyframeRequest,
  buildMusicSubmission,
  entriesToReattach,
  fitShotDurations,
  musicModelFor,
  restoreVideoSet,
  shotForMemory,
  storyboardSetOptions,
  withDuration,
} from './pageModel';
import type { PageShot, VideoPageTask } from './pageTypes';
import { type VideoSetManifest } from './videoSet';
import { videoSetRoleFiles } from '@core/shop/fileNames';

const MODELS = [
  { id: 2001, model_name: 'runninghub-sora2-image-to-video' },
  { id: 2002, model_name: 'runninghub-voe3.1-pro-image-to-video' },
];

describe('page memory', () => {
  it('restores no busy flag and turns a video model name into its id', () => {
    const restored = beforeRestoreMemory(
      {
        submitting: { s1: true },
        generatingStoryboard: true,
        reviewingShotDirections: true,
        selectedVideoModel: 'RUNNINGHUB-VOE3.1-PRO-IMAGE-TO-VIDEO',
        duration: '8',
      },
      MODELS,
    );
    expect(restored).toEqual({ selectedVideoModel: '2002', duration: '8' });
    expect(beforeRestoreMemory({ selectedVideoModel: 'gone' }, MODELS).selectedVideoModel).toBe('');
    expect(beforeRestoreMemory({ selectedVideoModel: '2001' }, MODELS).selectedVideoModel).toBe('2001');
  });

  it('keeps saved paths and drops data URLs of shots', () => {
    const shot = shotForMemory({
      ...makeShot(),
      previewLocalPath: '/s/k.png',
      previewRemoteUrl: 'data:image/png;base64,AAAA',
      videoRemoteUrl: 'data:video/mp4;base64,AAAA',
      videoLocalPath: '/s/v.mp4',
    });
    expect([shot.previewLocalPath, shot.previewRemoteUrl, shot.videoRemoteUrl, shot.videoLocalPath]).toEqual([
      '/s/k.png',
      undefined,
      undefined,
      '/s/v.mp4',
    ]);
  });

  it('hands restored speech and music entries to their own watchers', () => {
    const entry = (fields: Partial<VideoPageTask>): VideoPageTask => ({
      id: 1,
      label: '',
      status: '',
      outputKind: 'internal',
      ...fields,
    });
    const tasks = [
      entry({ id: 1, label: '1. 开盖', status: '已提交，等待 RunningHub 生成', kind: 'video' }),
      entry({ id: 2, label: '口播｜产品演示', status: 'TTS已提交，等待音频生成', kind: 'speech' }),
      entry({ id: 3, label: 'BGM｜产品演示', status: '音乐已提交，等待 Suno 生成' }),
      entry({ id: 4, label: '2. 倒水', status: '生成失败' }),
      entry({ id: 5, label: '3. 收尾', status: '下载并保存到本地图库...' }),
      entry({ id: 6, label: '完整成片', status: '已提交', outputKind: 'final_work' }),
    ];
    expect(entriesToReattach(tasks, new Set(['5'])).map((r) => [r.entry.id, r.kind])).toEqual([
      [1, 'video'],
      [2, 'speech'],
      [3, 'music'],
    ]);
  });
});

describe('requests', () => {
  it('draws a keyframe with products, at most 6 − products styles and the anchor last', () => {
    const policy = {
      storyboardRequirement: 'required' as const,
      identityUsage: 'exact' as const,
      styleTransferAllowed: true,
      commercialUseRisks: [],
    };
    const products = ['p1', 'p2', 'p3', 'p4', 'p5'];
    const r = buildKeyframeRequest(policy, ' 画面 ', products, ['s1', 's2'], 'anchor');
    expect(r.images).toEqual(['p1', 'p2', 'p3', 'p4', 'p5', 's1', 'anchor']);
    expect(r.roles.map((x) => x.type)).toEqual([...products.map(() => 'product'), 'style', 'style']);
    expect(r.prompt).toBe(`画面\n\n${SCENE_ANCHOR_NOTE}`);
    expect(buildKeyframeRequest(undefined, '画面', ['p1'], ['s1']).images).toEqual(['p1', 's1']);
  });

  it('fits a 7 s shot on an 8 s model with one warning', () => {
    const shots = [
      makeShot({ id: 'a-1', index: 1, title: '开盖', duration: '7' }),
      makeShot({ id: 'a-2', index: 2, title: '倒水', duration: '8' }),
    ];
    const { fixes, warning } = fitShotDurations(shots, '2002', MODELS);
    expect(fixes.map((f) => f.duration)).toEqual([8, 8]);
    expect(warning).toBe('部分模型不支持原分镜时长，已按最接近的支持时长继续提交：1. 开盖：7s→8s');
    const sent = withDuration(shots[0], 8);
    expect([sent.duration, sent.timeline.duration, sent.timeline.end]).toEqual(['8', '8', '8s']);
    expect(fitShotDurations(shots, '9999', MODELS).warning).toBeNull();
  });

  it('music: lyrics tags, inspiration prompt and the model of each mode', () => {
    const lyrics = buildMusicSubmission(
      '',
      '产品演示',
      {
        mode: 'lyrics',
        musicTitle: '夏天',
        musicStyleDesc: '流行，民谣',
        lyrics: '[Verse]啦',
        targetDuration: 15,
      },
      {},
    );
    expect(lyrics.billing_task_id).toBeUndefined();
    expect(lyrics.extra.params).toMatchObject({ tags: '流行,民谣', title: '夏天', music_mode: 'lyrics' });
    const inspiration = buildMusicSubmission(
      ' 轻快 ',
      '产品演示',
      { mode: 'inspiration', musicStyleDesc: '电影感', targetDuration: 15 },
      {},
    );
    expect(inspiration.prompt).toBe('轻快（目标时长约 15 秒）\n风格：电影感');
    expect(inspiration.extra.params).toMatchObject({
      title: '产品演示 BGM',
      make_instrumental: 'true',
      target_duration: 15,
    });
    expect(inspiration.billing_task_id).toBe('music_generation');
    expect(() => buildMusicSubmission('', 'x', { mode: 'lyrics', lyrics: 'a' }, {})).toThrow(
      '歌词模式需要歌曲标题（1-80 字）',
    );
    const options = [
      { value: '1', _modelName: 'suno-v5.5-single' },
      { value: '2', _modelName: 'suno-v5.5-custom' },
    ];
    expect([musicModelFor('lyrics', options, '1'), musicModelFor('inspiration', options, '2')]).toEqual([
      '2',
      '1',
    ]);
    expect(() => musicModelFor('lyrics', [options[0]], '1')).toThrow('未找到歌词模式');
  });

  it('composes without the global narration when a shot has its own', () => {
    const shots: PageShot[] = [
      { ...makeShot({ index: 1 }), videoLocalPath: '/a.mp4', audioLocalPath: '/a.mp3' },
      { ...makeShot({ index: 2 }), videoLocalPath: '/b.mp4' },
    ];
    const direction = { audioLocalPath: '/n.mp3', musicLocalPath: '/m.mp3' };
    const req = buildComposeRequest('/shop', shots, direction, 'film.mp4');
    expect(req.global_narration_path).toBeUndefined();
    expect(req.background_music_path).toBe('/m.mp3');
    expect(req.shots[0]).toEqual({ index: 1, title: '镜头', video_path: '/a.mp4', narration_path: '/a.mp3' });
    expect(buildComposeRequest('/shop', [shots[1]], direction, 'f').global_narration_path).toBe('/n.mp3');
    const off = buildComposeRequest('/shop', [shots[1]], { ...direction, useGlobalTtsInCompose: false }, 'f');
    expect(off.global_narration_path).toBeUndefined();
  });
});

describe('storyboard sets and optimisation', () => {
  it('orders set options by their smallest index and labels them by direction', () => {
    const shots = [
      makeShot({ id: 'ugc_seed-B-1', index: 3 }),
      makeShot({ id: 'product_demo-A-1', index: 1 }),
      makeShot({ id: 'product_demo-A-2', index: 2 }),
    ];
    expect(storyboardSetOptions(shots, VIDEO_DIRECTIONS)).toEqual([
      { value: 'product_demo-A', label: '产品演示' },
      { value: 'ugc_seed-B', label: 'UGC种草' },
    ]);
    // A clone set whose direction is not listed is named by its set title, never by its internal id.
    const clone = {
      ...makeShot({ id: 'clone_style_product-vset-k-S1', index: 1 }),
      videoSetFiles: videoSetRoleFiles('套视频名-小店-复刻款-001', { index: 1, title: '开场' }),
    };
    expect(storyboardSetOptions([clone], VIDEO_DIRECTIONS)).toEqual([
      { value: 'clone_style_product-vset-k', label: '复刻款-001' },
    ]);
    expect(storyboardSetOptions([makeShot({ id: 'clone_x-vset-q-S1' })], [])[0].label).toBe('视频复刻');
  });

  const fixture = (name: string) =>
    readFileSync(resolve(__dirname, '../../../tests/fixtures/storyboard', name), 'utf8');

  it('keeps an unchanged shot with its media, drafts a changed one, leaves other directions alone', () => {
    const doc = parseTolerantJson(fixture('optimize-intact.txt')) as any;
    const dir = doc.directions[0];
    const [first, second] = dir.shots;
    const idOf = (s: any) =>
      String(s.shot_id).startsWith(`${dir.direction_id}-`) ? s.shot_id : `${dir.direction_id}-${s.shot_id}`;
    const warm = applyOptimization(doc, VIDEO_DIRECTIONS, [], () => undefined)!;
    const [u, c] = warm.shots;
    const media = { previewLocalPath: '/k.png', videoLocalPath: '/v.mp4', status: 'video_done' };
    const other = { ...makeShot({ id: 'ugc_seed-A-1' }), ...media };
    const before: PageShot[] = [
      { ...u, ...media },
      { ...c, ...media, staticPrompt: `${c.staticPrompt}（旧）` },
      other,
    ];
    const r = applyOptimization(doc, VIDEO_DIRECTIONS, before, assertFrameContracts)!;
    const byId = new Map(r.shots.map((s) => [s.id, s]));
    expect(byId.get(idOf(first))).toMatchObject(media);
    expect(byId.get(idOf(second))).toMatchObject({ status: 'draft' });
    expect(byId.get(idOf(second))!.videoLocalPath).toBeUndefined();
    expect(byId.get('ugc_seed-A-1')).toBe(other);
    expect(applyOptimization({ reply: [] }, VIDEO_DIRECTIONS, before, () => undefined)).toBeNull();
  });

  it('puts answered ids without the set part back into the reviewed set, keeping its files', () => {
    const doc = parseTolerantJson(fixture('optimize-intact.txt')) as any;
    const warm = applyOptimization(doc, VIDEO_DIRECTIONS, [], () => undefined)!;
    const title = '套视频名-小店-产品演示-001';
    // The set's shots as the analysis named them; the answer says "product_demo-A-A1_S1" and so on.
    const inSet = warm.shots.map((x, i) => ({
      ...x,
      id: `product_demo-vset-q-S${i + 1}`,
      videoSetGroupId: 'g-q',
      videoSetFiles: videoSetRoleFiles(title, x),
      previewLocalPath: `/k${i}.png`,
      status: 'storyboard_done' as const,
    }));
    const otherSet = { ...makeShot({ id: 'product_demo-vset-z-S1' }), videoSetGroupId: 'g-z' };
    const r = applyOptimization(
      doc,
      VIDEO_DIRECTIONS,
      [...inSet, otherSet],
      () => undefined,
      'product_demo-vset-q',
    )!;
    const rebuilt = r.shots.filter((x) => x.id.startsWith('product_demo-vset-q-'));
    expect(rebuilt.map((x) => x.id)).toEqual(inSet.map((x) => x.id));
    expect(rebuilt.map((x) => [x.videoSetGroupId, x.videoSetFiles, x.previewLocalPath])).toEqual(
      inSet.map((x) => [x.videoSetGroupId, x.videoSetFiles, x.previewLocalPath]),
    );
    expect(r.shots).toContain(otherSet);
    expect(r.shots.some((x) => x.id.startsWith('product_demo-A-'))).toBe(false);
    // A shot the set did not have joins it under the set's own names.
    const added = {
      ...doc,
      directions: [
        {
          ...doc.directions[0],
          shots: [
            ...doc.directions[0].shots,
            { ...doc.directions[0].shots[1], shot_id: 'S9', shot_index: 3, shot_title: '收尾' },
          ],
        },
      ],
    };
    const three = applyOptimization(added, VIDEO_DIRECTIONS, inSet, () => undefined, 'product_demo-vset-q')!;
    expect(three.shots.find((x) => x.id === 'product_demo-vset-q-S9')).toMatchObject({
      videoSetGroupId: 'g-q',
      videoSetFiles: { storyboardImage: `${title}-分镜03-收尾-关键帧.png` },
    });
  });
});

describe('a set loaded from its card', () => {
  const manifest = {
    groupId: 'g1',
    title: 't-001',
    setId: 'vset-x',
    directionId: 'product_demo',
    finalVideoStatus: 'pending',
    shots: [
      {
        shotId: 'product_demo-vset-x-S1',
        shotIndex: 1,
        shotTitle: '开盖',
        duration: '8',
        files: { storyboardImage: 'k1.png', shotVideo: 'v1.mp4', shotAudio: 'a1.mp3', mixedVideo: 'm1.mp4' },
        statuses: {
          storyboardImage: 'success',
          shotVideo: 'success',
          shotAudio: 'pending',
          mixedVideo: 'empty',
        },
      },
    ],
    source: {
      mode: '',
      ratio: '',
      resolution: '',
      totalDuration: '',
      modelName: 'runninghub-sora2-image-to-video',
    },
  } as unknown as VideoSetManifest;

  it('takes the successful role files as full shop paths and the model as its id', () => {
    const loaded = restoreVideoSet(manifest, null, {
      root: '/shop',
      modelIdOf: (name) => String(MODELS.find((m) => m.model_name === name)?.id ?? ''),
      tableModelsOnly: true,
      massPath: (name) => `/shop/功能图/MASS-半成品/${name}`,
    });
    const [shot] = loaded.shots;
    expect([shot.previewLocalPath, shot.videoLocalPath, shot.audioLocalPath, shot.status]).toEqual([
      '/shop/功能图/MASS-半成品/k1.png',
      '/shop/功能图/MASS-半成品/v1.mp4',
      undefined,
      'video_done',
    ]);
    expect([loaded.videoModel, loaded.ratio, loaded.totalDuration, shot.videoSetGroupId]).toEqual([
      '2001',
      '16:9',
      '15',
      'g1',
    ]);
  });
});
