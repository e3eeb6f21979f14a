import { existsSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { shopFolderPerTest } from '@test/shopFolder';
import type { GalleryItem } from '@media/fileSystem';
import { VIDEO_DIRECTIONS } from '../storyboard';
import { makeShot } from '../storyboard/testShot';
import {
  assignVideoSets,
  deleteVideoSetFiles,
  filmRequestName,
  readVideoSet,
  updateVideoSetStatus,
  videoSetTitleWord,
  type VideoSetContext,
} from './videoSet';

const shop = shopFolderPerTest();

const massDir = () => join(shop.root, '功能图', 'MASS-半成品');
const ctx = (): VideoSetContext => ({
  root: shop.root,
  shopName: '小店',
  source: {
    mode: 'reference_image_video',
    ratio: '16:9',
    resolution: '720p',
    totalDuration: '15',
    modelName: 'm',
  },
});
const twoShots = () => [
  makeShot({ id: 'product_demo-A-S1', index: 1, title: '开盖', duration: '8', ttsText: '打开它' }),
  makeShot({ id: 'product_demo-A-S2', index: 2, title: '倒水', duration: '7' }),
];

describe('video sets after an analysis', () => {
  it('names sets 001 then 002, counting a manifest whose files are gone', async () => {
    const first = await assignVideoSets(ctx(), twoShots(), VIDEO_DIRECTIONS, 'product_demo');
    const m1 = (await readVideoSet(shop.root, first[0].videoSetGroupId!))!;
    expect(m1.title).toBe('套视频名-小店-产品演示-001');
    // The set's storyboard and audio files are deleted; its manifest still holds the number.
    for (const f of readdirSync(massDir())) if (!f.startsWith('_video_set_')) rmSync(join(massDir(), f));
    const second = await assignVideoSets(ctx(), twoShots(), VIDEO_DIRECTIONS, 'product_demo');
    const m2 = (await readVideoSet(shop.root, second[0].videoSetGroupId!))!;
    expect(m2.title).toBe('套视频名-小店-产品演示-002');
    expect(existsSync(join(massDir(), '套视频名-小店-产品演示-002-文件分镜表.json'))).toBe(true);

    expect(second.map((s) => s.id.split('-')[0])).toEqual(['product_demo', 'product_demo']);
    expect(second[0].id).toMatch(/^product_demo-vset-[0-9a-z]+-S1$/);
    expect(second[0].id).not.toBe(first[0].id);
    expect(m2.shots.map((s) => [s.shotId, s.statuses.shotAudio, s.files.storyboardImage])).toEqual([
      [second[0].id, 'pending', '套视频名-小店-产品演示-002-分镜01-开盖-关键帧.png'],
      [second[1].id, 'empty', '套视频名-小店-产品演示-002-分镜02-倒水-关键帧.png'],
    ]);
    expect(m2.finalVideoFileName).toBe('套视频名-小店-产品演示-002-完整成片.mp4');
    expect(m2.source.modelName).toBe('m');
  });

  it('keeps two-part ids and does nothing without a shop', async () => {
    const shots = [makeShot({ id: 'clone-1' })];
    expect(await assignVideoSets(null, shots, VIDEO_DIRECTIONS)).toBe(shots);
    const [kept] = await assignVideoSets(ctx(), shots, VIDEO_DIRECTIONS, 'ugc_seed');
    expect(kept.id).toBe('clone-1');
    // The direction key "clone" names no direction: the active one names the set.
    expect((await readVideoSet(shop.root, kept.videoSetGroupId!))!.directionId).toBe('ugc_seed');
  });

  it.each([
    ['分镜表1｜方向：产品演示 / 细节', '', '产品演示'],
    ['主题名：夏日清凉|夜景', '', '夏日清凉'],
    ['', 'vset-1', 'vset-1'],
    ['', '', '商品视频'],
  ])('title word of %j', (label, setId, word) => {
    expect(videoSetTitleWord(label, setId)).toBe(word);
  });
});

describe('status updates', () => {
  it('three updates of one set at once all land', async () => {
    const [a, b] = await assignVideoSets(ctx(), twoShots(), VIDEO_DIRECTIONS, 'product_demo');
    const g = a.videoSetGroupId!;
    await Promise.all([
      updateVideoSetStatus(shop.root, g, a.id, 'storyboardImage', 'success', { fileName: 'k1.png' }),
      updateVideoSetStatus(shop.root, g, b.id, 'storyboardImage', 'failed', { error: '关键帧生成失败' }),
      updateVideoSetStatus(shop.root, g, undefined, 'globalMusic', 'success', { fileName: 'bgm.mp3' }),
    ]);
    const m = (await readVideoSet(shop.root, g))!;
    expect(m.shots[0].statuses.storyboardImage).toBe('success');
    expect(m.shots[0].files.storyboardImage).toBe('k1.png');
    expect(m.shots[1].statuses.storyboardImage).toBe('failed');
    expect(m.shots[1].errors).toEqual({ storyboardImage: '关键帧生成失败' });
    expect([m.audio.globalMusicStatus, m.audio.globalMusicFileName]).toEqual(['success', 'bgm.mp3']);
  });

  it('skips a set whose manifest cannot be read', async () => {
    await expect(
      updateVideoSetStatus(shop.root, 'missing', 'x', 'shotVideo', 'success'),
    ).resolves.toBeUndefined();
    expect(existsSync(massDir())).toBe(false);
  });

  it('asks for a numbered film name once the set has a film', async () => {
    const [a] = await assignVideoSets(ctx(), twoShots(), VIDEO_DIRECTIONS, 'product_demo');
    const g = a.videoSetGroupId!;
    expect(filmRequestName(await readVideoSet(shop.root, g), '')).toBe(
      '套视频名-小店-产品演示-001-完整成片.mp4',
    );
    await updateVideoSetStatus(shop.root, g, undefined, 'finalVideo', 'success', {
      fileName: '套视频名-小店-产品演示-001-完整成片.mp4',
      category: 'tusheng-shipin',
    });
    expect(filmRequestName(await readVideoSet(shop.root, g), '')).toBe(
      '套视频名-小店-产品演示-001-完整成片-001.mp4',
    );
    expect(filmRequestName(null, '产品/演示', new Date('2026-03-04T05:06:07Z'))).toBe(
      '图生视频-完整成片-20260304050607-产品演示.mp4',
    );
  });
});

describe('deleting a whole set', () => {
  it('deletes the members, the manifest last, and counts missing ones as failed', async () => {
    const [a] = await assignVideoSets(ctx(), twoShots(), VIDEO_DIRECTIONS, 'product_demo');
    const m = (await readVideoSet(shop.root, a.videoSetGroupId!))!;
    shop.host.write(shop.root, 'gallery/mass-banchengpin', m.shots[0].files.storyboardImage, 'png');
    const member = (name: string) => ({
      url: '',
      name,
      path: `gallery/mass-banchengpin/${name}`,
      positionId: '',
      positionLabel: '',
      status: 'success',
      category: 'mass-banchengpin',
      exists: true,
    });
    const record: GalleryItem = {
      id: 'set',
      name: m.title,
      path: '',
      url: '',
      category: 'mass-banchengpin',
      tab: 'gallery',
      setGroupId: m.groupId,
      setKind: 'video_set',
      videoSetManifestFileName: m.manifestFileName,
      videoSetManifestCategory: 'mass-banchengpin',
      setImages: [
        member(m.shots[0].files.storyboardImage),
        member(m.storyboardFileName),
        member(m.shots[1].files.shotVideo),
        member(m.manifestFileName),
      ],
    };
    const deletes: string[] = [];
    const prior = shop.host.before;
    shop.host.before = (cmd, args) => {
      if (cmd === 'delete_file') deletes.push(args.file_name);
    };
    try {
      expect(await deleteVideoSetFiles(shop.root, record)).toEqual({ deleted: 3, failed: 1 });
    } finally {
      shop.host.before = prior;
    }
    expect(deletes[deletes.length - 1]).toBe(m.manifestFileName);
    expect(readdirSync(massDir()).filter((f) => f.includes('-001-'))).toEqual([
      '套视频名-小店-产品演示-001-音频参数.json',
    ]);
    expect(
      JSON.parse(readFileSync(join(massDir(), '套视频名-小店-产品演示-001-音频参数.json'), 'utf8')),
    ).toMatchObject({
      globalTtsScript: expect.any(String),
    });
  });
});
