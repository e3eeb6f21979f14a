import { describe, expect, it, vi } from 'vitest';
import type { GalleryItem } from '../fileSystem/listImages';
import {
  buildGalleryContextMenu,
  type GalleryContextMenuOptions,
  type GalleryMenuEntry,
} from './galleryContextMenu';

const record = (over: Partial<GalleryItem> = {}): GalleryItem => ({
  id: 'r1',
  name: 'a.png',
  path: 'gallery/quanneng-huitu/a.png',
  url: 'http://127.0.0.1:1/a.png',
  mediaType: 'image',
  category: 'quanneng-huitu',
  tab: 'gallery',
  originalFilePath: '/s/gallery/quanneng-huitu/a.png',
  ...over,
});

type Entry = Exclude<GalleryMenuEntry, { type: 'divider' }>;
const isEntry = (e: GalleryMenuEntry): e is Entry => !('type' in e);
/** The entries as "key" (enabled), "key-" (disabled) and "|" (divider). */
const shape = (entries: GalleryMenuEntry[]) =>
  entries.map((e) => (isEntry(e) ? e.key + (e.disabled ? '-' : '') : '|')).join(' ');
const find = (entries: GalleryMenuEntry[], key: string): Entry => {
  for (const e of entries) {
    if (!isEntry(e)) continue;
    if (e.key === key) return e;
    const inner = e.children && find(e.children, key);
    if (inner) return inner;
  }
  return undefined as unknown as Entry;
};
const click = (entries: GalleryMenuEntry[], key: string) =>
  find(entries, key).onClick!({ domEvent: new Event('click') });
const flush = () => new Promise((r) => setTimeout(r, 0));

const all = (): GalleryContextMenuOptions => ({
  rootPath: '/s',
  onPreview: vi.fn(),
  onSendToMaterial: vi.fn(),
  onSendToWork: vi.fn(),
  onSendToGallery: vi.fn(),
  onSendToGalleryBatch: vi.fn(),
  sourceGalleryDir: 'quanneng-huitu',
  onSendToReference: vi.fn(),
  onSendToBrandRef: vi.fn(),
  resolutionPresets: [{ ratio: '1:1', hint: '主图', sizes: [{ w: 800, h: 800 }] }],
  onConvertResolution: vi.fn(),
  onConvertResolutionCustom: vi.fn(),
  onToggleKeepShortEdge: vi.fn(),
  onEditImage: vi.fn(),
  canInpaint: true,
  onInpaint: vi.fn(),
  inpaintCostLabel: '3 翎币',
  canWhiteBg: true,
  onWhiteBg: vi.fn(),
  onWhiteBgBatch: vi.fn(),
  onToggleSilent: vi.fn(),
  whiteBgCostLabel: '2 翎币',
  whiteBgBatchCostLabel: '3 张 × 2 翎币 = 6 翎币',
  onSendToPostProcess: vi.fn(),
  onLoadToDetailEditor: vi.fn(),
  onLoadVideoSet: vi.fn(),
  onEditPrompt: vi.fn(),
  onDelete: vi.fn(),
  onSendToVideoEditor: vi.fn(),
});

describe('entries', () => {
  it.each<[string, GalleryItem, () => GalleryContextMenuOptions, string]>([
    [
      'an image with every callback',
      record(),
      all,
      'view open-file-location | send-material send-work send-to-gallery | send-reference send-brand-ref convert-resolution | edit-image send-inpaint whitebg-group send-postprocess | edit-prompt delete',
    ],
    [
      'an image on a page without callbacks',
      record(),
      () => ({}),
      'view | send-material send-work | send-reference- send-brand-ref- edit-image- send-inpaint- whitebg-group- send-postprocess- | delete',
    ],
    [
      'an audio file',
      record({ name: 'v.mp3', mediaType: 'audio' }),
      all,
      'view open-file-location send-to-video-editor | | send-material send-work send-to-gallery | convert-resolution | | edit-prompt delete',
    ],
    [
      'a video',
      record({ name: 'v.mp4', mediaType: 'video' }),
      () => ({ onSendToVideoEditor: vi.fn() }),
      'view send-to-video-editor | | send-material send-work | send-reference- send-brand-ref- edit-image- send-inpaint- whitebg-group- send-postprocess- | delete',
    ],
    [
      'an image set',
      record({ setKind: 'detail_set', setGroupId: 'g1' }),
      () => ({ onLoadToDetailEditor: vi.fn(), onLoadVideoSet: vi.fn() }),
      'view | send-material send-work | send-reference- send-brand-ref- edit-image- send-inpaint- whitebg-group- send-postprocess- | load-to-editor | delete',
    ],
    [
      'a video set',
      record({ setKind: 'video_set', setGroupId: 'v1' }),
      () => ({ onLoadToDetailEditor: vi.fn(), onLoadVideoSet: vi.fn() }),
      'view | send-material send-work | send-reference- send-brand-ref- edit-image- send-inpaint- whitebg-group- send-postprocess- | load-video-set | delete',
    ],
  ])('%s', (_name, r, options, expected) => {
    expect(shape(buildGalleryContextMenu(r, options()))).toBe(expected);
  });

  it('labels the audio and video entries of the video editor', () => {
    const o = { onSendToVideoEditor: vi.fn() };
    expect(
      find(buildGalleryContextMenu(record({ mediaType: 'audio' }), o), 'send-to-video-editor').label,
    ).toBe('添加为口播音频');
    expect(
      find(buildGalleryContextMenu(record({ mediaType: 'video' }), o), 'send-to-video-editor').label,
    ).toBe('添加到编辑区');
  });

  it('offers every gallery folder but the source one, under their feature labels', () => {
    const menu = buildGalleryContextMenu(record(), all());
    const targets = find(menu, 'send-to-gallery').children!.filter(isEntry);
    expect(targets).toHaveLength(16);
    expect(targets.map((t) => t.key)).not.toContain('gallery-quanneng-huitu');
    expect(find(menu, 'gallery-rongru-beijing').label).toBe('智能融图');
  });
});

describe('one and three selected', () => {
  const three = [record({ id: 'a' }), record({ id: 'b' }), record({ id: 'c' })];

  it.each<[string, GalleryItem[] | undefined, string, string, string]>([
    // selection, gallery label, white-background label, which callbacks are called
    ['one record', undefined, '发送到其他功能图目录', '生成白底图（2 翎币）', 'single'],
    [
      'three records',
      three,
      '发送到其他功能图目录 (3张)',
      '生成白底图 (3张 · 3 张 × 2 翎币 = 6 翎币)',
      'batch',
    ],
  ])('%s', (_name, selected, galleryLabel, whiteLabel, mode) => {
    const o = all();
    const r = record({ id: 'clicked' });
    const menu = buildGalleryContextMenu(r, { ...o, selectedImages: selected });
    expect(find(menu, 'send-to-gallery').label).toBe(galleryLabel);
    expect(find(menu, 'whitebg-group').label).toBe(whiteLabel);
    click(menu, 'gallery-baidi-tu');
    click(menu, 'send-whitebg-normal');
    if (mode === 'batch') {
      expect(o.onSendToGalleryBatch).toHaveBeenCalledWith(three, 'baidi-tu');
      expect(o.onWhiteBgBatch).toHaveBeenCalledWith(three);
      expect(o.onSendToGallery).not.toHaveBeenCalled();
    } else {
      expect(o.onSendToGallery).toHaveBeenCalledWith(r, 'baidi-tu');
      expect(o.onWhiteBg).toHaveBeenCalledWith(r);
      expect(o.onSendToGalleryBatch).not.toHaveBeenCalled();
    }
  });
});

describe('callbacks', () => {
  it('hands on the address and the path, resolving the address when the record has none', async () => {
    const o = all();
    const r = record({ url: '', getUrl: async () => 'http://127.0.0.1:1/x.png', originalFilePath: '' });
    const menu = buildGalleryContextMenu(r, o);
    for (const key of ['send-reference', 'edit-image', 'send-inpaint', 'send-postprocess', 'send-brand-ref'])
      click(menu, key);
    await flush();
    expect(o.onSendToReference).toHaveBeenCalledWith('http://127.0.0.1:1/x.png');
    expect(o.onEditImage).toHaveBeenCalledWith('http://127.0.0.1:1/x.png', 'http://127.0.0.1:1/x.png');
    expect(o.onInpaint).toHaveBeenCalledWith('http://127.0.0.1:1/x.png', 'http://127.0.0.1:1/x.png');
    expect(o.onSendToPostProcess).toHaveBeenCalledWith('http://127.0.0.1:1/x.png');
    expect(o.onSendToBrandRef).toHaveBeenCalledWith('http://127.0.0.1:1/x.png', r);
    click(menu, 'res-1:1-800x800');
    expect(o.onConvertResolution).toHaveBeenCalledWith(r, { w: 800, h: 800 }, true);
    click(menu, 'toggle-keep-short-edge');
    expect(o.onToggleKeepShortEdge).toHaveBeenCalledWith(false);
    click(menu, 'delete');
    expect(o.onDelete).toHaveBeenCalledWith(expect.any(Event), r);
  });

  it('calls nothing with an empty address', async () => {
    const o = all();
    click(buildGalleryContextMenu(record({ url: '', getUrl: async () => '' }), o), 'send-reference');
    await flush();
    expect(o.onSendToReference).not.toHaveBeenCalled();
  });

  it('nests sub-folders of materials and works three levels deep', () => {
    const o = all();
    const menu = buildGalleryContextMenu(record(), {
      ...o,
      materialSubdirs: ['模特/春季', '模特/春季/上新', '模特/春季/上新/更深', '模特/A'],
      workSubdirs: ['主图/夏'],
    });
    const model = find(find(menu, 'send-material').children!, 'cat-模特');
    expect(shape(model.children!)).toBe('cat-模特-root | cat-模特/A cat-模特/春季');
    expect(model.children!.filter(isEntry).map((e) => e.label)).toEqual(['模特（根）', 'A', '春季']);
    const spring = find(model.children!, 'cat-模特/春季');
    expect(shape(spring.children!)).toBe('cat-模特/春季-root | cat-模特/春季/上新');
    // The third level is a plain entry, whatever lies below it.
    expect(find(spring.children!, 'cat-模特/春季/上新').children).toBeUndefined();
    click(menu, 'cat-模特/春季/上新');
    click(menu, 'cat-白底图');
    click(menu, 'cat-主图-root');
    expect(o.onSendToMaterial).toHaveBeenNthCalledWith(1, expect.anything(), '模特/春季/上新');
    expect(o.onSendToMaterial).toHaveBeenNthCalledWith(2, expect.anything(), '白底图');
    expect(o.onSendToWork).toHaveBeenCalledWith(expect.anything(), '主图');
    expect(
      find(menu, 'send-work')
        .children!.filter(isEntry)
        .map((e) => e.label),
    ).toEqual(['服装', '家居', '家电', '3C', '母婴', '其它', '节日图', '海报图', '应用场景图', '主图']);
  });
});
