import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { shopFolderPerTest } from '@test/shopFolder';
import {
  chooseSetTitle,
  compareSlots,
  createKeyedSerialQueue,
  createSerialQueue,
  nextSetImageSequence,
  nextSetSequence,
  SetFileUnreadableError,
  updateSetFile,
  upsertSetManifest,
  withSetFile,
  type SetSlot,
} from './galleryNaming';
import { GALLERY_UPDATED_EVENT } from './fileSystem/saveImage';

const shop = shopFolderPerTest();

const manifestOnDisk = (folder: string, groupId: string) =>
  JSON.parse(readFileSync(join(shop.root, '功能图', folder, `_set_${groupId}.json`), 'utf8'));
const writeManifest = (groupId: string, body: object, folder = 'zhutu-haibao') =>
  shop.host.write(shop.root, `gallery/${folder}`, `_set_${groupId}.json`, JSON.stringify(body));

describe('set numbers', () => {
  it('numbers sets past the highest title of the base, three digits or more', async () => {
    const base = '主图海报-店-淘宝-杯';
    expect(await nextSetSequence(shop.root, 'zhutu-haibao', 'gallery/zhutu-haibao', base)).toBe(1);
    writeManifest('a', { title: `${base}-001`, images: [] });
    writeManifest('b', { title: `${base}-004`, images: [] });
    writeManifest('c', { title: `${base}-001-x`, images: [] });
    writeManifest('d', { productTitle: `${base}-003` });
    shop.host.write(shop.root, 'gallery/zhutu-haibao', '_set_broken.json', '{not json');
    expect(await nextSetSequence(shop.root, 'zhutu-haibao', 'gallery/zhutu-haibao', base)).toBe(5);
    writeManifest('e', { title: `${base}-999`, images: [] });
    expect(await nextSetSequence(shop.root, 'zhutu-haibao', 'gallery/zhutu-haibao', base)).toBe(1000);
    writeManifest('f', { title: `${base}-1000`, images: [] });
    expect(await nextSetSequence(shop.root, 'zhutu-haibao', 'gallery/zhutu-haibao', base)).toBe(1001);
    expect(await nextSetSequence('', 'zhutu-haibao', 'gallery/zhutu-haibao', base)).toBe(1);
  });

  // A set whose file lost its title, or whose file is gone, still holds its number through its slots'
  // set titles and its pictures; two sets started at once get two numbers.
  it.each<[string, () => void, number]>([
    [
      'a set file rewritten without its title',
      () =>
        writeManifest('hurt', {
          groupId: 'hurt',
          taskType: 'main_poster',
          images: [{ positionId: 'page-1', setTitle: 'B-006', status: 'queued' }],
        }),
      7,
    ],
    [
      'pictures without a set file',
      () => shop.host.write(shop.root, 'gallery/zhutu-haibao', 'B-006-第1页-001.png', 'x'),
      7,
    ],
    [
      'an unreadable set file beside its pictures',
      () => {
        shop.host.write(shop.root, 'gallery/zhutu-haibao', '_set_x.json', '{"groupId":');
        shop.host.write(shop.root, 'gallery/zhutu-haibao', 'B-003-第2页-002.png', 'x');
      },
      4,
    ],
  ])('never hands out the number of %s again', async (_case, lay, expected) => {
    writeManifest('ok', { title: 'B-002', images: [] });
    lay();
    expect(await nextSetSequence(shop.root, 'zhutu-haibao', 'gallery/zhutu-haibao', 'B')).toBe(expected);
  });

  it('gives two sets started at once two numbers', async () => {
    writeManifest('ok', { title: 'C-001', images: [] });
    const both = await Promise.all([
      nextSetSequence(shop.root, 'zhutu-haibao', 'gallery/zhutu-haibao', 'C'),
      nextSetSequence(shop.root, 'zhutu-haibao', 'gallery/zhutu-haibao', 'C'),
    ]);
    expect(both.sort()).toEqual([2, 3]);
  });

  it('keeps the title a set already has, else numbers a new one', async () => {
    const parts = { feature: '主图海报', storeName: '店', platformOrMode: '淘宝', setName: '杯' };
    expect(await chooseSetTitle(shop.root, 'zhutu-haibao', parts, 'new')).toBe('主图海报-店-淘宝-杯-001');
    writeManifest('old', { title: '主图海报-店-淘宝-杯-001', images: [] });
    expect(await chooseSetTitle(shop.root, 'zhutu-haibao', parts, 'old')).toBe('主图海报-店-淘宝-杯-001');
    expect(await chooseSetTitle(shop.root, 'zhutu-haibao', parts, 'other')).toBe('主图海报-店-淘宝-杯-002');
  });

  it('numbers set images past the highest file of the base', async () => {
    for (const name of [
      'T-主图-002-a.png',
      'T-主图-007-b.png',
      'T-主图-x.png',
      'T-主图-1003.png',
      'U-主图-050-a.png',
    ])
      shop.host.write(shop.root, 'gallery/zhutu-haibao', name, 'x');
    expect(await nextSetImageSequence(shop.root, 'zhutu-haibao', 'T-主图')).toBe(8);
    expect(await nextSetImageSequence(shop.root, 'xiangqingye-linggan', 'T-主图')).toBe(1);
  });
});

describe('manifest upserts', () => {
  const slotsOf = (m: { images: SetSlot[] }) => m.images.map((s) => s.positionId);

  it('appends a new position, re-sorts, and merges a status-only update', async () => {
    const header = { title: 'T-001', createdAt: '2024-05-01T00:00:00.000Z', storeName: '店' };
    await upsertSetManifest({
      rootPath: shop.root,
      galleryDir: 'zhutu-haibao',
      groupId: 'g1',
      header: { ...header, images: [{ positionId: 'page-2', imageSeq: 2, status: 'queued' }] },
      slot: { positionId: 'page-1', imageSeq: 1, fileName: 'T-001-a-001.png', status: 'success' },
      taskType: 'main_poster',
    });
    const written = await upsertSetManifest({
      rootPath: shop.root,
      galleryDir: 'zhutu-haibao',
      groupId: 'g1',
      header,
      slot: { positionId: 'page-1', status: 'saving' },
      taskType: 'main_poster',
    });
    const onDisk = manifestOnDisk('主图海报', 'g1');
    expect(onDisk).toEqual(written);
    expect(onDisk).toMatchObject({ groupId: 'g1', taskType: 'main_poster', storeName: '店', title: 'T-001' });
    expect(onDisk.images).toEqual([
      { positionId: 'page-1', imageSeq: 1, fileName: 'T-001-a-001.png', status: 'saving' },
      { positionId: 'page-2', imageSeq: 2, status: 'queued' },
    ]);
    // Written compactly.
    expect(readFileSync(join(shop.root, '功能图', '主图海报', '_set_g1.json'), 'utf8')).not.toContain('\n');
  });

  it.each<[string, SetSlot[], string[]]>([
    [
      'imageSeq as numbers',
      [
        { positionId: 'c', imageSeq: 2 },
        { positionId: 'a', imageSeq: 10 },
        { positionId: 'b', imageSeq: 1 },
      ],
      ['b', 'c', 'a'],
    ],
    [
      'positionId in natural order',
      [{ positionId: 'page-10' }, { positionId: 'page-2' }],
      ['page-2', 'page-10'],
    ],
    ['a missing imageSeq counts as 0', [{ positionId: 'x', imageSeq: 3 }, { positionId: 'y' }], ['y', 'x']],
  ])('sorts by %s', (_name, slots, expected) => {
    expect(slotsOf({ images: [...slots].sort(compareSlots) })).toEqual(expected);
  });

  it('loses no slot when twenty upserts run through one queue at once', async () => {
    const run = createSerialQueue();
    // Reads and writes take a while, so unserialised cycles would overwrite each other.
    shop.host.before = (cmd) =>
      cmd === 'read_file' || cmd === 'save_file' ? new Promise((r) => setTimeout(r, 2)) : undefined;
    const events: unknown[] = [];
    const onEvent = (e: Event) => events.push((e as CustomEvent).detail);
    window.addEventListener(GALLERY_UPDATED_EVENT, onEvent);
    try {
      await Promise.all(
        Array.from({ length: 20 }, (_, i) =>
          run(() =>
            upsertSetManifest({
              rootPath: shop.root,
              galleryDir: 'xiangqingye-linggan',
              groupId: 'many',
              header: { title: 'T' },
              slot: { positionId: `page-${i + 1}`, imageSeq: i + 1, status: 'success' },
              announce: true,
            }),
          ),
        ),
      );
    } finally {
      window.removeEventListener(GALLERY_UPDATED_EVENT, onEvent);
      shop.host.before = () => undefined;
    }
    expect(slotsOf(manifestOnDisk('详情页-灵感', 'many'))).toEqual(
      Array.from({ length: 20 }, (_, i) => `page-${i + 1}`),
    );
    expect(events).toHaveLength(20);
    expect(events[0]).toMatchObject({ rootPath: shop.root, tab: 'gallery', category: 'xiangqingye-linggan' });
  });

  it('runs a queue in order past a failure, which rejects only its own caller', async () => {
    const order: string[] = [];
    const keyed = createKeyedSerialQueue();
    const slow =
      (label: string, ms: number, fail = false) =>
      async () => {
        await new Promise((r) => setTimeout(r, ms));
        order.push(label);
        if (fail) throw new Error(label);
        return label;
      };
    const results = await Promise.allSettled([
      keyed('a', slow('a1', 20, true)),
      keyed('a', slow('a2', 1)),
      keyed('b', slow('b1', 5)),
    ]);
    expect(results.map((r) => r.status)).toEqual(['rejected', 'fulfilled', 'fulfilled']);
    expect(order).toEqual(['b1', 'a1', 'a2']);
  });
});

describe('the set-file writer', () => {
  const target = {
    rootPath: '',
    galleryDir: 'xiangqingye-linggan',
    groupId: 'g',
    taskType: 'detail_page_inspiration',
  };
  const at = () => ({ ...target, rootPath: shop.root });
  const onDisk = () => manifestOnDisk('详情页-灵感', 'g');
  const header = {
    groupId: 'g',
    title: 'T-006',
    createdAt: '2024-05-01T00:00:00.000Z',
    params: { ratio: '3:4' },
    storeName: '店',
  };
  const start = (n: number) =>
    upsertSetManifest({
      ...at(),
      header: {
        ...header,
        images: Array.from({ length: n }, (_, i) => ({
          positionId: `page-${i + 1}`,
          imageSeq: i + 1,
          status: 'queued',
        })),
      },
    });

  it('queues every write of one file, whoever asks: slot upserts, whole rewrites and steps', async () => {
    await start(12);
    // Reads and writes take a while, so overlapping cycles would overwrite each other.
    shop.host.before = (cmd) =>
      cmd === 'read_file' || cmd === 'save_file' ? new Promise((r) => setTimeout(r, 2)) : undefined;
    try {
      await Promise.all([
        ...Array.from({ length: 10 }, (_, i) =>
          upsertSetManifest({
            ...at(),
            header: { groupId: 'g' },
            slot: { positionId: `page-${i + 1}`, fileName: `f${i + 1}.png`, status: 'success' },
          }),
        ),
        // A step: its picture is written and its slot registered before any other write of the file.
        withSetFile(at(), async (file) => {
          await new Promise((r) => setTimeout(r, 20));
          shop.host.write(shop.root, 'gallery/xiangqingye-linggan', 'f11.png', 'x');
          await file.update((m) => ({
            ...m!,
            images: m!.images.map((s) =>
              s.positionId === 'page-11' ? { ...s, fileName: 'f11.png', status: 'success' } : s,
            ),
          }));
        }),
        updateSetFile(at(), (m) => ({ ...m!, images: m!.images.filter((s) => s.positionId !== 'page-12') })),
      ]);
    } finally {
      shop.host.before = () => undefined;
    }
    const m = onDisk();
    expect(m.images.map((s: SetSlot) => [s.positionId, s.status, s.fileName ?? ''])).toEqual(
      Array.from({ length: 11 }, (_, i) => [`page-${i + 1}`, 'success', `f${i + 1}.png`]),
    );
  });

  it('keeps the whole header on a slot-only rewrite, and the first creation time on a rewrite naming another', async () => {
    await start(2);
    await upsertSetManifest({
      ...at(),
      header: { groupId: 'g' },
      slot: { positionId: 'page-1', status: 'success' },
    });
    await updateSetFile(at(), (m) => ({
      groupId: 'g',
      createdAt: '2030-01-01T00:00:00.000Z',
      images: m!.images,
    }));
    expect(onDisk()).toEqual({
      ...header,
      taskType: 'detail_page_inspiration',
      images: [
        { positionId: 'page-1', imageSeq: 1, status: 'success' },
        { positionId: 'page-2', imageSeq: 2, status: 'queued' },
      ],
    });
  });

  it('stamps a creation time on a set file written first without one', async () => {
    await upsertSetManifest({ ...at(), header: { groupId: 'g' }, slot: { positionId: 'a' } });
    expect(Date.parse(onDisk().createdAt)).not.toBeNaN();
  });

  it("titles a set file a slot write creates by the slot's set title, and never retitles one", async () => {
    const slotOf = (id: string, setTitle: string) => ({
      positionId: id,
      setTitle,
      status: 'success' as const,
    });
    await upsertSetManifest({ ...at(), header: { groupId: 'g' }, slot: slotOf('a', 'T-007') });
    expect(onDisk().title).toBe('T-007');
    await upsertSetManifest({ ...at(), header: { groupId: 'g' }, slot: slotOf('b', 'other') });
    expect(onDisk().title).toBe('T-007');
  });

  it('never rewrites a set file that exists but does not read, and rejects only that caller', async () => {
    shop.host.write(shop.root, 'gallery/xiangqingye-linggan', '_set_g.json', '{"groupId":"g","title":"T-0');
    await expect(
      upsertSetManifest({
        ...at(),
        header: { groupId: 'g' },
        slot: { positionId: 'page-1', status: 'success' },
      }),
    ).rejects.toBeInstanceOf(SetFileUnreadableError);
    expect(readFileSync(join(shop.root, '功能图', '详情页-灵感', '_set_g.json'), 'utf8')).toBe(
      '{"groupId":"g","title":"T-0',
    );
    // A read that fails for a moment (another program writing) is read again.
    shop.host.write(
      shop.root,
      'gallery/xiangqingye-linggan',
      '_set_g.json',
      JSON.stringify({ ...header, images: [] }),
    );
    let failures = 1;
    shop.host.before = (cmd, args) => {
      if (cmd === 'read_file' && String(args.file_name).startsWith('_set_') && failures-- > 0) throw 'busy';
    };
    try {
      await upsertSetManifest({
        ...at(),
        header: { groupId: 'g' },
        slot: { positionId: 'page-1', status: 'success' },
      });
    } finally {
      shop.host.before = () => undefined;
    }
    expect(onDisk()).toMatchObject({ title: 'T-006', images: [{ positionId: 'page-1', status: 'success' }] });
  });

  it('deletes the file when a change gives none, and leaves a missing file missing', async () => {
    await start(1);
    expect(await updateSetFile(at(), () => null)).toBeNull();
    expect(() => onDisk()).toThrow();
    expect(await updateSetFile(at(), () => null)).toBeNull();
  });
});
