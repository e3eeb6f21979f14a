import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { readImageMetadata, saveImageMetadata } from '@core/image/metadataStore';
import { shopFolderPerTest } from '@test/shopFolder';
import { listImages, type GalleryItem } from '../fileSystem/listImages';
import {
  deleteImageSet,
  deleteRecordFile,
  deleteVideoSet,
  setDeleteMessage,
  setPageRoute,
} from './galleryActions';
import { moveMessages, moveToFolder } from './galleryMoves';

const shop = shopFolderPerTest();
beforeAll(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

const put = (category: string, name: string, body: string | object = name) =>
  shop.host.write(shop.root, category, name, typeof body === 'string' ? body : JSON.stringify(body));
const filesIn = (...folders: string[]) => {
  const dir = join(shop.root, ...folders);
  return existsSync(dir) ? readdirSync(dir).sort() : [];
};
const gallery = async (category: string, subPaths?: Record<string, string>) =>
  listImages({ rootPath: shop.root, tab: 'gallery', selectedCategory: category, subPaths });
const byName = (items: GalleryItem[], name: string) => items.find((i) => i.name === name)!;

describe('moving onto a folder card', () => {
  it('moves all selected records when the dragged one is selected, else only the dragged one', async () => {
    for (const f of ['a.png', 'b.png', 'c.png', 'd.png']) put('gallery/quanneng-huitu', f);
    put('gallery/quanneng-huitu/目标', 'keep.png');
    const items = await gallery('quanneng-huitu');
    const folder = byName(items, '目标');
    const [a, b, c, d] = ['a.png', 'b.png', 'c.png', 'd.png'].map((x) => byName(items, x));

    const three = await moveToFolder(shop.root, a, folder, [a, b, c]);
    expect(three).toMatchObject({ files: 3, skipped: 0, failed: 0, several: true, copied: false });
    expect(moveMessages(three, '目标')).toEqual(['已移动 3 个文件到 "目标"']);
    expect(filesIn('功能图', '全能绘图', '目标')).toEqual(['a.png', 'b.png', 'c.png', 'keep.png']);

    const one = await moveToFolder(shop.root, d, folder, [a, b]);
    expect(moveMessages(one, '目标')).toEqual(['已移动到 "目标"']);
    expect(filesIn('功能图', '全能绘图')).toEqual(['目标']);
  });

  it('reports a drop onto the folder the file already lies in as skipped', async () => {
    put('gallery/quanneng-huitu/目标', 'x.png');
    put('gallery/quanneng-huitu/目标/内', 'y.png');
    const inside = await gallery('quanneng-huitu', { 'quanneng-huitu': '目标' });
    const x = byName(inside, 'x.png');
    // The folder card "目标" as it shows one level up.
    const folder = byName(await gallery('quanneng-huitu'), '目标');
    const r = await moveToFolder(shop.root, x, folder, []);
    expect(r).toMatchObject({ files: 0, skipped: 1 });
    expect(moveMessages(r, '目标')).toEqual(['1 个文件源与目标相同，已跳过']);
  });

  it('moves an image set with its manifest, which names a member renamed on collision by its new name', async () => {
    put('gallery/zhutu-haibao', '_set_g1.json', {
      groupId: 'g1',
      title: 'T-001',
      images: [
        { positionId: 'p1', fileName: 'T-001-主图-001.png', status: 'success' },
        { positionId: 'p2', fileName: 'T-001-细节-002.png', status: 'success' },
        { positionId: 'p3', status: 'queued' },
      ],
    });
    put('gallery/zhutu-haibao', 'T-001-主图-001.png', 'one');
    put('gallery/zhutu-haibao', 'T-001-细节-002.png', 'two');
    // A file of the same name already lies in the target folder.
    put('gallery/zhutu-haibao/归档', 'T-001-主图-001.png', 'older');
    const items = await gallery('zhutu-haibao');
    const result = await moveToFolder(shop.root, byName(items, 'T-001'), byName(items, '归档'), []);
    expect(result).toMatchObject({ sets: 1, setFiles: 2, files: 0, failed: 0 });
    expect(moveMessages(result, '归档')).toEqual(['已迁移套图到 "归档"']);
    expect(filesIn('功能图', '主图海报')).toEqual(['归档']);
    expect(filesIn('功能图', '主图海报', '归档')).toEqual([
      'T-001-主图-001-001.png',
      'T-001-主图-001.png',
      'T-001-细节-002.png',
      '_set_g1.json',
    ]);
    const manifest = JSON.parse(
      readFileSync(join(shop.root, '功能图', '主图海报', '归档', '_set_g1.json'), 'utf8'),
    );
    expect(manifest.images.map((s: any) => s.fileName)).toEqual([
      'T-001-主图-001-001.png',
      'T-001-细节-002.png',
      undefined,
    ]);
    // The card is listed again from the new folder, with the moved pictures.
    const moved = await gallery('zhutu-haibao', { 'zhutu-haibao': '归档' });
    const card = moved.find((i) => i.setKind === 'detail_set')!;
    expect(card.setImages!.filter((m) => m.exists).map((m) => m.name)).toEqual([
      'T-001-主图-001-001.png',
      'T-001-细节-002.png',
    ]);
    expect(
      readFileSync(join(shop.root, '功能图', '主图海报', '归档', 'T-001-主图-001-001.png'), 'utf8'),
    ).toBe('one');
  });
});

describe('deleting', () => {
  it('deletes an image set member by member, the manifest last, with their metadata records', async () => {
    put('gallery/zhutu-haibao', '_set_g2.json', {
      groupId: 'g2',
      title: 'S',
      images: [
        { positionId: 'p1', fileName: 'm1.png' },
        { positionId: 'p2', fileName: 'm2.png' },
        { positionId: 'p3' },
      ],
    });
    put('gallery/zhutu-haibao', 'm1.png');
    put('gallery/zhutu-haibao/子', 'm2.png');
    put('gallery/zhutu-haibao', 'other.png');
    const saved = join(shop.root, '功能图', '主图海报', '子', 'm2.png');
    saveImageMetadata(saved, { prompt: 'p' });
    const card = (await gallery('zhutu-haibao')).find((i) => i.setKind === 'detail_set')!;
    shop.host.calls.length = 0;
    const r = await deleteImageSet(shop.root, card);
    expect(r).toEqual({ deleted: 2, failed: 0 });
    expect(setDeleteMessage('image', r)).toBe('已删除详情页套图（删除 2 个文件）');
    const deletes = shop.host.calls.filter((c) => c.cmd === 'delete_file').map((c) => c.args.file_name);
    expect(deletes).toEqual(['m1.png', 'm2.png', '_set_g2.json']);
    expect(filesIn('功能图', '主图海报')).toEqual(['other.png', '子']);
    expect(readImageMetadata(saved)).toBeNull();
  });

  it('keeps the manifest of a video set none of whose files exists, and counts the failures', async () => {
    put('gallery/mass-banchengpin', '_video_set_v9.json', {
      schema: 'ambermoor.video_set.v1',
      groupId: 'v9',
      title: 'V',
      shots: [{ shotId: 's1', shotIndex: 1, files: { storyboardImage: 'k.png', shotVideo: 'c.mp4' } }],
    });
    put('gallery/mass-banchengpin', 'k.png');
    put('gallery/mass-banchengpin', 'c.mp4');
    const card = (await gallery('__video_sets__')).find((i) => i.setKind === 'video_set')!;
    // The files vanish after the listing.
    shop.host.answer = (cmd, a) =>
      cmd === 'file_exists' && a.file_name !== '_video_set_v9.json' ? false : undefined;
    try {
      const r = await deleteVideoSet(shop.root, card);
      expect(r).toEqual({ deleted: 0, failed: 2 });
      expect(setDeleteMessage('video', r)).toBe('已删除视频套装（删除 0 个文件，跳过/失败 2 个占位）');
    } finally {
      shop.host.answer = () => undefined;
    }
    expect(filesIn('功能图', 'MASS-半成品')).toContain('_video_set_v9.json');
    const again = await deleteVideoSet(shop.root, card);
    expect(again).toEqual({ deleted: 2, failed: 0 });
    expect(filesIn('功能图', 'MASS-半成品')).toEqual([]);
  });

  it('reports a failed single delete as a failure', async () => {
    put('gallery/quanneng-huitu', 'x.png');
    const x = byName(await gallery('quanneng-huitu'), 'x.png');
    shop.host.answer = (cmd) => {
      if (cmd === 'delete_file') throw '删除文件失败: 权限不足';
      return undefined;
    };
    try {
      await expect(deleteRecordFile(shop.root, x)).rejects.toThrow('删除文件失败: 权限不足');
    } finally {
      shop.host.answer = () => undefined;
    }
  });

  it('reopens a set in the page of its folder', () => {
    expect(
      [
        'zhutu-haibao',
        'xiangqingye-fuke/子',
        'xiangqingye-tihuan',
        'xiangqingye-linggan',
        'xiangqingye-chaoneng',
      ].map(setPageRoute),
    ).toEqual([
      '/ecommerce/main-poster',
      '/ecommerce/detail-replica',
      '/ecommerce/detail-replace',
      '/ecommerce/detail-inspiration',
      '/ecommerce/detail-page',
    ]);
  });
});
