import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { shopFolderPerTest } from '@test/shopFolder';
import { clearBlobUrlCache, getDisplayUrl, getLocalFileUrl } from './displayUrl';
import { resolveProjectFileLocation } from './fileLocation';
import { listImages, type GalleryItem, type ListImagesQuery } from './listImages';

const shop = shopFolderPerTest((n) => `店铺 ${n}`);
beforeEach(() => clearBlobUrlCache());

const put = (category: string, name: string, body: string | object = 'x') =>
  shop.host.write(shop.root, category, name, typeof body === 'string' ? body : JSON.stringify(body));
const list = (q: Partial<ListImagesQuery>) =>
  listImages({ rootPath: shop.root, tab: 'gallery', selectedCategory: '全部', ...q });
const brief = (items: GalleryItem[]) =>
  items.map((i) => (i.setKind ? `${i.setKind}:${i.name}` : i.isDir ? `dir:${i.name}` : i.name));

/** An image set in 主图海报: one member at the top, one moved into a sub-folder, two empty positions. */
function imageSetTree() {
  put('gallery/zhutu-haibao', '_set_g1.json', {
    groupId: 'g1',
    title: '主图海报-店-淘宝-杯-001',
    images: [
      { positionId: 'p1', positionLabel: '第1页｜主图', fileName: 'a.png', status: 'success' },
      { positionId: 'p2', positionLabel: '第2页', fileName: 'sub\\b.png' },
      { positionId: 'p3', positionLabel: '第3页' },
      { positionId: 'p4', status: 'failed', error: '生成失败' },
    ],
  });
  put('gallery/zhutu-haibao', 'a.png');
  put('gallery/zhutu-haibao/旧/更旧', 'b.png');
  put('gallery/zhutu-haibao', 'loose.png');
  put('gallery/zhutu-haibao', 'clip.mp4');
  // Every file of this set is gone: the set is left out.
  put('gallery/zhutu-haibao', '_set_gone.json', {
    groupId: 'gone',
    images: [{ positionId: 'x', fileName: 'gone.png' }],
  });
  put('gallery/zhutu-haibao', '_set_bad.json', '{broken');
}

/** A video set in MASS-半成品 with its final film in 商品视频, and a manifest of another schema. */
function videoSetTree() {
  put('gallery/mass-banchengpin', '_video_set_v1.json', {
    schema: 'ambermoor.video_set.v1',
    groupId: 'v1',
    title: '杯子视频',
    finalVideoFileName: 'D:\\x\\成片.mp4',
    finalVideoStatus: 'success',
    shots: [
      {
        shotId: 's1',
        shotIndex: 1,
        shotTitle: '开场',
        files: { storyboardImage: 'k1.png', shotVideo: 'v1.mp4' },
        statuses: { storyboardImage: 'success', shotVideo: 'failed' },
        errors: { shotVideo: '超时' },
      },
    ],
    audio: { globalMusicFileName: 'bgm.mp3', globalMusicStatus: 'success' },
    inputImages: { product: ['杯子视频-商品图01.png'], reference: [] },
  });
  put('gallery/mass-banchengpin', 'k1.png');
  put('gallery/mass-banchengpin', '杯子视频-商品图01.png');
  put('gallery/mass-banchengpin/第二批', 'bgm.mp3');
  put('gallery/tusheng-shipin', '成片.mp4');
  put('gallery/mass-banchengpin', '_video_set_old.json', { schema: 'other', shots: [] });
  put('gallery/mass-banchengpin', 'single.mp4');
}

describe('image sets', () => {
  it('turns a manifest into a card with its members, wherever in the folder they lie', async () => {
    imageSetTree();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const items = await list({ selectedCategory: 'zhutu-haibao' });
    expect(warn.mock.calls.map((c) => c[0])).toEqual(['[listImages] 读取套图元数据失败: ']);
    warn.mockRestore();
    // Loose pictures follow the cards, then the sub-folders; a video of a set folder is not listed.
    expect(brief(items)).toEqual(['detail_set:主图海报-店-淘宝-杯-001', 'loose.png', 'dir:旧']);
    const [card] = items;
    expect(card).toMatchObject({
      id: 'set-zhutu-haibao-g1',
      setGroupId: 'g1',
      setCount: 4,
      path: 'gallery/zhutu-haibao/a.png',
      originalFilePath: `${shop.root}/gallery/zhutu-haibao/a.png`,
    });
    expect(
      card.setImages!.map((m) => [m.name, m.status, m.exists, m.path, m.category, m.error ?? '']),
    ).toEqual([
      ['a.png', 'success', true, 'gallery/zhutu-haibao/a.png', 'zhutu-haibao', ''],
      ['b.png', 'success', true, 'gallery/zhutu-haibao/旧/更旧/b.png', 'zhutu-haibao/旧/更旧', ''],
      ['空位-3', 'empty', false, '', 'zhutu-haibao', ''],
      ['空位-4', 'failed', false, '', 'zhutu-haibao', '生成失败'],
    ]);
    const members = await card.getSetImages!();
    expect(members.map((m) => m.url)).toEqual([
      `http://127.0.0.1:47531/${encodeURIComponent(join(shop.root, '功能图', '主图海报', 'a.png'))}`,
      `http://127.0.0.1:47531/${encodeURIComponent(join(shop.root, '功能图', '主图海报', '旧', '更旧', 'b.png'))}`,
      '',
      '',
    ]);
    expect(items[1].id).toBe('gallery-zhutu-haibao-loose.png-1');
    expect('mediaType' in items[1]).toBe(false);
  });

  it('takes the last copy found of a member whose name occurs twice below its folder', async () => {
    put('gallery/zhutu-haibao', '_set_g2.json', {
      groupId: 'g2',
      title: '双份',
      images: [{ positionId: 'p1', fileName: 'same.png', status: 'success' }],
    });
    put('gallery/zhutu-haibao/旧', 'same.png');
    put('gallery/zhutu-haibao/新/更新', 'same.png');
    const [card] = await list({ selectedCategory: 'zhutu-haibao' });
    expect(card.setImages!.map((m) => m.path)).toEqual(['gallery/zhutu-haibao/新/更新/same.png']);
  });

  it('also builds set cards in the view of all gallery folders', async () => {
    imageSetTree();
    put('gallery/quanneng-huitu', 'draw.png');
    const items = await list({});
    expect(brief(items)).toEqual(['draw.png', 'detail_set:主图海报-店-淘宝-杯-001', 'loose.png', 'dir:旧']);
  });
});

describe('video sets', () => {
  it('makes a card of a video-set manifest and keeps its files out of the single items', async () => {
    videoSetTree();
    for (const category of ['mass-banchengpin', '全部']) {
      const items = await list({ selectedCategory: category });
      const card = items.find((i) => i.setKind === 'video_set')!;
      expect(card).toMatchObject({
        id: 'video-set-mass-banchengpin-v1',
        name: '杯子视频',
        setGroupId: 'v1',
        videoSetManifestFileName: '_video_set_v1.json',
        videoSetManifestCategory: 'mass-banchengpin',
        // The keyframe is the cover.
        path: 'gallery/mass-banchengpin/k1.png',
        mediaType: 'image',
      });
      expect(card.setImages!.map((m) => [m.positionLabel, m.status, m.exists, m.mediaType])).toEqual([
        ['完整成片', 'success', true, 'video'],
        ['01 开场｜关键帧', 'success', true, 'image'],
        ['01 开场｜视频片段', 'failed', false, 'video'],
        ['01 开场｜口播音频', 'pending', false, 'audio'],
        ['01 开场｜带口播视频', 'pending', false, 'video'],
        ['全局背景音乐', 'success', true, 'audio'],
        // The product photo the set was planned from is one of its members, not a single item.
        ['商品图01', 'success', true, 'image'],
      ]);
      expect(card.setImages![5].path).toBe('gallery/mass-banchengpin/第二批/bgm.mp3');
      // The manifest of another schema is ignored; its folder's other files are single items.
      expect(brief(items).filter((b) => !b.startsWith('video_set'))).toEqual(['single.mp4', 'dir:第二批']);
    }
  });

  it('lists an older copy of a set member as a single file, not as a virtual card of that set', async () => {
    videoSetTree();
    // The keyframe made again: the manifest names the numbered file, the first one stays beside it.
    put('gallery/mass-banchengpin', '杯子视频-分镜01-开场-关键帧.png');
    const items = await list({ selectedCategory: 'mass-banchengpin' });
    expect(brief(items).filter((b) => b.startsWith('video_set'))).toEqual(['video_set:杯子视频']);
    expect(brief(items)).toContain('杯子视频-分镜01-开场-关键帧.png');
  });

  it('shows only the cards and folders in the video-set view', async () => {
    videoSetTree();
    put('gallery/mass-banchengpin', 'T-分镜01-开场-关键帧.png');
    expect(brief(await list({ selectedCategory: '__video_sets__' }))).toEqual([
      'video_set:杯子视频',
      'video_set:T（虚拟 1分镜）',
      'dir:第二批',
    ]);
  });

  it('groups files named by storyboard shots into a virtual set', async () => {
    put('gallery/quanneng-huitu', 'title-分镜02-展示-视频片段.mp4');
    put('gallery/quanneng-huitu', 'title-分镜01-开场-关键帧.png');
    put('gallery/quanneng-huitu', 'title-分镜01-开场-说明.png');
    const items = await list({});
    expect(brief(items)).toEqual(['video_set:title（虚拟 2分镜）', 'title-分镜01-开场-说明.png']);
    expect(items[0]).toMatchObject({
      setGroupId: 'virtual-quanneng-huitu/title',
      videoSetManifestFileName: '',
      path: 'gallery/quanneng-huitu/title-分镜01-开场-关键帧.png',
    });
    expect(items[0].setImages!.map((m) => [m.positionLabel, m.mediaType])).toEqual([
      ['01｜关键帧', 'image'],
      ['02｜视频片段', 'video'],
    ]);
  });
});

describe('other views', () => {
  it('lists materials and works folders with their opened sub-folders', async () => {
    put('materials/模特', 'm.png');
    put('materials/白底图', 'notes.txt');
    put('materials/白底图', '分析报告.md');
    put('materials/白底图', 'w.webp');
    mkdirSync(join(shop.root, '素材库', '模特', '春季'), { recursive: true });
    put('works/服装/夏季', 'shirt.jpg');
    put('works/服装/夏季', 'voice.wav');
    expect(
      brief(await listImages({ rootPath: shop.root, tab: 'materials', selectedCategory: '全部' })),
    ).toEqual(['m.png', 'dir:春季', 'notes.txt', 'w.webp', '分析报告.md']);
    const works = await listImages({
      rootPath: shop.root,
      tab: 'works',
      selectedCategory: '服装',
      subPaths: { 服装: '夏季' },
    });
    expect(works.map((w) => [w.id, w.path, w.mediaType, w.subPath])).toEqual([
      ['works-服装/夏季-shirt.jpg-0', 'works/服装/夏季/shirt.jpg', 'image', '夏季'],
      ['works-服装/夏季-voice.wav-1', 'works/服装/夏季/voice.wav', 'audio', '夏季'],
    ]);
    expect(await works[0].getUrl!()).toBe(
      `http://127.0.0.1:47531/${encodeURIComponent(join(shop.root, '作品库', '服装', '夏季', 'shirt.jpg'))}`,
    );
  });

  it('lists extra folders in the tab other, skipping one that is gone', async () => {
    const extra = shop.root + '-extra';
    mkdirSync(join(extra, 'in'), { recursive: true });
    shop.host.write(extra, 'in', 'e.png', 'x');
    const items = await listImages({
      rootPath: '',
      tab: 'other',
      selectedCategory: '全部',
      extraPaths: [join(shop.host.dir, 'missing'), extra],
      subPaths: { [extra]: 'in' },
    });
    expect(items.map((i) => [i.name, i.path, i.originalFilePath])).toEqual([
      ['e.png', `${extra}/in/e.png`, `${extra}/in/e.png`],
    ]);
    expect(await items[0].getUrl!()).toBe(
      `http://127.0.0.1:47531/${encodeURIComponent(join(extra, 'in', 'e.png'))}`,
    );
  });

  it('lists nothing without a shop root', async () => {
    put('gallery/quanneng-huitu', 'a.png');
    expect(await listImages({ rootPath: '', tab: 'gallery', selectedCategory: '全部' })).toEqual([]);
  });
});

describe('display addresses and locations', () => {
  it('resolves a file once, remembers its address, and gives an empty text for a missing file', async () => {
    put('gallery/baidi-tu', '白底 1.png');
    const req = { rootPath: shop.root, tab: 'gallery', category: 'baidi-tu', fileName: 'x/y\\白底 1.png' };
    const url = `http://127.0.0.1:47531/${encodeURIComponent(join(shop.root, '功能图', '白底图生成', '白底 1.png'))}`;
    shop.host.calls.length = 0;
    expect(await getDisplayUrl(req)).toBe(url);
    expect(await getDisplayUrl(req)).toBe(url);
    expect(shop.host.calls.filter((c) => c.cmd === 'resolve_file_path')).toHaveLength(1);
    clearBlobUrlCache();
    await getDisplayUrl(req);
    expect(shop.host.calls.filter((c) => c.cmd === 'resolve_file_path')).toHaveLength(2);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    expect(await getDisplayUrl({ ...req, fileName: 'none.png' })).toBe('');
    expect(warn).toHaveBeenCalledWith('[getDisplayUrl] read_file 失败:', expect.anything());
    warn.mockRestore();
    expect(await getLocalFileUrl('C:\\店\\a b.png')).toBe(
      'http://127.0.0.1:47531/C%3A%2F%E5%BA%97%2Fa%20b.png',
    );
  });

  it.each<[string, string, { path?: string; originalFilePath?: string }, string]>([
    ['a gallery path', 'D:\\shop', { path: 'gallery/rongru-beijing/a.png' }, 'D:/shop/功能图/智能融图/a.png'],
    [
      'an unknown gallery slug',
      'D:\\shop\\',
      { path: 'gallery/own-dir/x/a.png' },
      'D:/shop/功能图/own-dir/x/a.png',
    ],
    ['a works path', '/s', { path: 'works/服装/夏/a.png' }, '/s/作品库/服装/夏/a.png'],
    [
      'an absolute path under the root in logical form',
      '/s',
      { path: 'a.png', originalFilePath: '/S/gallery/baidi-tu/a.png' },
      '/s/功能图/白底图生成/a.png',
    ],
    ['an absolute path elsewhere', '/s', { originalFilePath: 'E:\\pics\\a.png' }, 'E:/pics/a.png'],
    ['a plain relative path', '/s', { path: 'videos/v.mp4' }, '/s/视频/v.mp4'],
  ])('locates %s', (_name, shopRoot, record, expected) => {
    expect(resolveProjectFileLocation(shopRoot, record)).toBe(expected);
  });
});
