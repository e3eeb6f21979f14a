// Rules of the set pages: stored tasks, brief-edit refusals, card shapes, history and set loading.
import { describe, expect, it } from 'vitest';
import { shopFolderPerTest } from '@test/shopFolder';
import { briefEditRefusal } from './briefRefusal';
import { cardAspect } from './cardTexts';
import { loadSetFromManifest, scanSetHistory } from './setHistory';
import { restoredTasks, storableTasks } from './setPageState';
import type { SetPositionTask } from '../setEngine';

const shop = shopFolderPerTest();

const task = (id: string, url: string, localPath?: string): SetPositionTask => ({
  positionId: id,
  positionLabel: id,
  taskId: '7',
  status: 'success',
  versions: [{ url, localPath, createdAt: '', prompt: '' }],
  currentVersion: 0,
  prompt: '',
  regenerating: true,
});

describe('stored tasks', () => {
  it('keep no display address of a saved file and no blob or data address; drop later duplicates', () => {
    const stored = storableTasks([
      task('a', 'http://127.0.0.1:1/x.png', '/s/x.png'),
      task('b', 'blob:http://x/1'),
      task('c', 'data:image/png;base64,AAAA'),
      task('d', 'https://cdn/x.png'),
    ]);
    expect(stored.map((t) => t.versions[0].url)).toEqual(['', '', '', 'https://cdn/x.png']);
    expect(stored.every((t) => t.regenerating === false)).toBe(true);
    const back = restoredTasks([...stored, { ...stored[0], taskId: 9 }]);
    expect(back.map((t) => t.positionId)).toEqual(['a', 'b', 'c', 'd']);
    expect(restoredTasks([{ ...stored[0], taskId: 12 }])[0].taskId).toBe('12');
  });
});

describe('brief edits', () => {
  it.each<[string, number, number, boolean, 'half-of-well-filled' | 'no-fewer', string | null]>([
    [
      'main poster: most fields of a well-filled brief removed',
      10,
      4,
      false,
      'half-of-well-filled',
      'missing',
    ],
    ['main poster: half kept (rounded up)', 9, 5, false, 'half-of-well-filled', null],
    ['main poster: a thin brief may shrink', 2, 0, false, 'half-of-well-filled', null],
    ['main poster: a label-only field', 10, 10, true, 'half-of-well-filled', 'label'],
    ['detail sets: any field lost', 8, 7, false, 'no-fewer', 'missing'],
    ['detail sets: as many kept', 8, 8, false, 'no-fewer', null],
  ])('%s', (_n, oldCount, newCount, labelOnly, rule, expected) =>
    expect(briefEditRefusal(oldCount, newCount, labelOnly, rule)).toBe(expected),
  );
});

describe('cards', () => {
  it.each([
    ['16:9', '16 / 9'],
    ['auto', '1 / 1'],
    ['1:1:1', '1 / 1'],
  ])('%s gives %s', (ratio, aspect) => expect(cardAspect(ratio)).toBe(aspect));
});

describe('history and loading', () => {
  const put = (folder: string, id: string, body: object) =>
    shop.host.write(
      shop.root,
      `gallery/${folder}`,
      `_set_${id}.json`,
      JSON.stringify({ groupId: id, ...body }),
    );

  it('takes the 30 highest names of a folder, the first of an id, newest first', async () => {
    for (let i = 0; i < 45; i++)
      put('zhutu-haibao', `g${String(i).padStart(2, '0')}`, {
        title: `t${i}`,
        createdAt: `2024-01-01T00:00:${String(i).padStart(2, '0')}Z`,
        images: [{}],
      });
    put('xiangqingye-chaoneng', 'g44', { productTitle: 'dup' });
    put('xiangqingye-chaoneng', 'z9', {
      productTitle: '超能',
      createdAt: '2030-01-01T00:00:00Z',
      images: [],
    });
    const entries = await scanSetHistory(shop.root, ['zhutu-haibao', 'xiangqingye-chaoneng']);
    expect(entries).toHaveLength(30);
    expect(entries[0]).toMatchObject({ id: 'z9', title: '超能', folder: 'xiangqingye-chaoneng' });
    expect(entries.filter((e) => e.id === 'g44')).toEqual([
      expect.objectContaining({ title: 't44', folder: 'zhutu-haibao' }),
    ]);
    expect(entries.some((e) => e.id === 'g14')).toBe(false);
  });

  it('loads a set by its slots, reading files by base name only, and refuses an id that is not plain', async () => {
    shop.host.write(shop.root, 'gallery/zhutu-haibao', 'a.png', new Uint8Array([137, 80, 78, 71]));
    put('zhutu-haibao', 'g1', {
      title: '套',
      images: [
        { positionId: 'x', positionLabel: 'X', fileName: '../../evil/a.png', status: 'success' },
        { positionId: 'y', fileName: '', status: 'queued', taskId: 42 },
        { fileName: 'gone.png', status: 'success' },
        { positionId: 'z', status: 'queued' },
      ],
    });
    const loaded = await loadSetFromManifest(shop.root, 'zhutu-haibao', 'g1', () => undefined);
    expect(loaded.tasks.map((t) => [t.positionId, t.positionLabel, t.status, t.error, t.taskId])).toEqual([
      ['x', 'X', 'success', undefined, ''],
      ['y', '位置 2', 'queued', undefined, '42'],
      ['pos-2', '位置 3', 'failed', '图片缺失', ''],
      ['z', '位置 4', 'failed', '该位置为空', ''],
    ]);
    expect(loaded.tasks[0].versions[0].localPath).toBe(`${shop.root}/功能图/主图海报/a.png`);
    await expect(loadSetFromManifest(shop.root, 'zhutu-haibao', '../x', () => undefined)).rejects.toThrow(
      '套图编号无效',
    );
  });
});
