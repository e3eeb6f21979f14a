import { describe, expect, it } from 'vitest';
import {
  addressImportFileName,
  analysisLogFileName,
  analysisReportFileName,
  anonymousImageName,
  buildSetImageFileName,
  buildSetTitleBase,
  cleanNamePart,
  cleanPageLabel,
  cloneGroupId,
  drawGroupPrefix,
  detectImageExt,
  editedFileName,
  editorResultName,
  fileNameSafe,
  formatSeqNo,
  groupImageName,
  importedFileName,
  inpaintFileName,
  inpaintStageNames,
  inputImageFileName,
  isSetManifestName,
  labelledResultName,
  looseFilmName,
  makeStagingId,
  mainImageDownloadName,
  materialFileName,
  multiResultName,
  nextFilmName,
  nextInpaintNumber,
  numberedName,
  resizedCopyName,
  safeGalleryName,
  safeShopFileName,
  setGroupId,
  setManifestFileName,
  splitFileName,
  stampedName,
  storeImageName,
  tileBase,
  toolResultName,
  videoAssetFileName,
  videoSetBasePrefix,
  videoSetFileNames,
  videoSetGroupId,
  videoSetManifestFileName,
  videoSetRoleFiles,
  videoSetTitle,
  workFileName,
} from './fileNames';

const MS = 1700000000123;

describe('gallery saves', () => {
  it.each<[string, () => string, string]>([
    [
      'store name alone, the page counter in three digits',
      () => storeImageName(cleanNamePart('智能融图', '功能'), 1, cleanNamePart('my shop', '店铺'), '.png'),
      '智能融图-001-myshop.png',
    ],
    [
      'store name past 999 and after every try',
      () => storeImageName('a', 1000, 'b', '.jpg') + ' ' + storeImageName('a', String(MS), 'b', '.png'),
      `a-1000-b.jpg a-${MS}-b.png`,
    ],
    [
      'store and group: token cut to its characters, page part from the label',
      () =>
        groupImageName({
          label: '详情页',
          storeName: '我的/店',
          uniqueGroupPrefix: 'set:2024/abc',
          pageIndex: 3,
          pageLabel: '第3页 细节｜材质',
          ext: '.png',
        }),
      '详情页-set2024abc-p03-细节-我的-店.png',
    ],
    [
      'a page label of nothing but symbols names the page by its index',
      () =>
        groupImageName({
          label: '',
          storeName: '',
          uniqueGroupPrefix: 'g',
          pageIndex: 12,
          pageLabel: '｜x',
          ext: '.png',
        }),
      '未命名-g-p12-page12-未命名.png',
    ],
    [
      'no page index, no page part',
      () => groupImageName({ label: 'L', storeName: 'S', uniqueGroupPrefix: 'x'.repeat(20), ext: '.jpg' }),
      `L-${'x'.repeat(16)}-S.jpg`,
    ],
    [
      'name parts: hyphens for forbidden characters, single, none at the ends, 40 at most',
      () =>
        [cleanNamePart(' a::b /c '), cleanNamePart('|||'), cleanNamePart('y'.repeat(50)).length].join(' '),
      'a-b-c 未命名 40',
    ],
    [
      'page labels cut at the bar, 20 at most',
      () =>
        [cleanPageLabel('第1页 主图|x'), cleanPageLabel('  ', 2), cleanPageLabel('z'.repeat(30))].join(' '),
      `主图 page2 ${'z'.repeat(20)}`,
    ],
    ['a save without names', () => anonymousImageName('.png', MS, 'abc123'), `img_${MS}_abc123.png`],
    [
      'materials and works',
      () => materialFileName('.jpg', MS) + ' ' + workFileName('.png', MS),
      `material_${MS}.jpg work_${MS}.png`,
    ],
    [
      'gallery imports',
      () => importedFileName('a b.png', MS) + ' ' + addressImportFileName('webp', MS),
      `${MS}_a b.png ${MS}_import.webp`,
    ],
    ['a main-image download', () => mainImageDownloadName(42, 0), 'main-image-42-0.png'],
    ['result cards by label and id', () => labelledResultName('fusion', 'p-1'), 'fusion-p-1.png'],
    [
      'several pictures of one planned name',
      () =>
        [multiResultName('a.jpg', 1, 3), multiResultName('a', 0, 2), multiResultName('a.jpg', 0, 1)].join(
          ' ',
        ),
      'a-2.jpg a-1.png a.jpg',
    ],
    ['a resized copy', () => resizedCopyName('photo.v1.jpg', 1023.6, 767.2, '.png'), 'photo.v1_1024x767.png'],
  ])('%s', (_name, make, expected) => {
    expect(make()).toBe(expected);
  });
});

describe('free names', () => {
  it.each<[string, () => string, string]>([
    [
      'a gallery save drops unsafe characters and trims',
      () => safeGalleryName(' a/b:c*?.png\n', MS),
      'abc.png',
    ],
    ['an empty gallery save name', () => safeGalleryName(' <> ', MS), `img_${MS}.png`],
    ['an empty shop file name', () => safeShopFileName(undefined, MS), `file_${MS}`],
    [
      'taken names: numbered, then stamped',
      () =>
        numberedName('a', 1, '.png') + ' ' + numberedName('a', 1234, '') + ' ' + stampedName('a', '.png', MS),
      `a-001.png a-1234 a-${MS}.png`,
    ],
    [
      'a leading dot is part of the stem',
      () => JSON.stringify([splitFileName('.env'), splitFileName('a.b.png')]),
      '[{"stem":".env","ext":""},{"stem":"a.b","ext":".png"}]',
    ],
  ])('%s', (_name, make, expected) => {
    expect(make()).toBe(expected);
  });
});

describe('sets', () => {
  it.each<[string, () => string, string]>([
    [
      'four parts without a structure label',
      () =>
        buildSetTitleBase({
          feature: '主图海报',
          storeName: '我的 店',
          platformOrMode: '淘宝',
          setName: '保温杯',
        }),
      '主图海报-我的店-淘宝-保温杯',
    ],
    [
      'defaults for empty and forbidden-only parts',
      () => buildSetTitleBase({ storeName: ' /:*? ' }),
      '功能-店铺-通用-套图',
    ],
    [
      'a structure label of blanks is the fifth part, "结构版本"',
      () => buildSetTitleBase({ feature: 'f', structureLabel: '   ' }),
      'f-店铺-通用-套图-结构版本',
    ],
    [
      'a 70-character product name is cut to 60',
      () => buildSetTitleBase({ setName: 'x'.repeat(70) }),
      `功能-店铺-通用-${'x'.repeat(60)}`,
    ],
    [
      'the set image name of the first position',
      () => buildSetImageFileName('主图海报-我的店-淘宝-保温杯-经典版-001', '第1页｜主图', 1),
      '主图海报-我的店-淘宝-保温杯-经典版-001-第1页｜主图-001.png',
    ],
    ['an extension without its dot', () => buildSetImageFileName('', '', 12, 'jpg'), '未命名-结构-012.jpg'],
    [
      'sequence numbers',
      () => [0, 1, 42, 999, 1000, 12345].map(formatSeqNo).join(' '),
      '001 001 042 999 1000 12345',
    ],
    [
      'extensions by bytes and data URL',
      () =>
        [
          detectImageExt(null, new Uint8Array([0xff, 0xd8, 0xff])),
          detectImageExt('data:image/jpg;base64,xx'),
          detectImageExt('https://x/a.jpg'),
          detectImageExt(),
        ].join(' '),
      '.jpg .jpg .png .png',
    ],
  ])('%s', (_name, make, expected) => {
    expect(make()).toBe(expected);
  });

  it('names set files and group ids', () => {
    expect(setManifestFileName('g-1')).toBe('_set_g-1.json');
    expect(videoSetManifestFileName('v')).toBe('_video_set_v.json');
    expect([isSetManifestName('_set_a.JSON'), isSetManifestName('_video_set_a.json')]).toEqual([true, false]);
    expect(setGroupId('fusion', MS, 'abc123')).toBe(`fusion-${MS}-abc123`);
    expect(drawGroupPrefix(MS, 'a1b2')).toBe(`draw-${MS.toString(36)}-a1b2`);
    expect(setGroupId('insp', MS)).toMatch(new RegExp(`^insp-${MS}-[0-9a-z]{6}$`));
  });
});

describe('tools, staging and analysis', () => {
  it.each<[string, () => string, string]>([
    [
      'tool results by word and milliseconds',
      () => [toolResultName('crop', MS), toolResultName('detail_text', MS, '.txt')].join(' '),
      `crop_${MS}.png detail_text_${MS}.txt`,
    ],
    [
      'editor results after their base and the save time',
      () => editorResultName('调整_1700000000000', MS),
      `调整_1700000000000_${MS}.png`,
    ],
    ['a tile base', () => tileBase(2, 3, MS), `宫格_2-3_${MS}`],
    ['an inpainting result', () => inpaintFileName('photo', 3), 'photo_inpaint_3.png'],
    [
      'the inpainting stage',
      () => JSON.stringify(inpaintStageNames(MS, 'r4nd0m')),
      `{"source":"${MS.toString(36)}-r4nd0m-source.png","mask":"${MS.toString(36)}-r4nd0m-mask.png"}`,
    ],
    ['the analysis log', () => analysisLogFileName(MS), `analysis_${MS}.md`],
    [
      'the analysis report, local time to the minute',
      () => analysisReportFileName(new Date(2026, 0, 5, 9, 7, 59)),
      'analysis_20260105_0907.md',
    ],
  ])('%s', (_name, make, expected) => {
    expect(make()).toBe(expected);
  });

  it('numbers after the highest existing repaint of the same base', () => {
    expect(nextInpaintNumber('a', [])).toBe(1);
    expect(
      nextInpaintNumber('a', ['a_inpaint_1.png', 'a_inpaint_7.jpg', 'b_inpaint_9.png', 'a_inpaint_x.png']),
    ).toBe(8);
    expect(nextInpaintNumber('a.b', ['aXb_inpaint_4.png'])).toBe(1);
  });

  it('stamps a staged picture with its creation time in base 36', () => {
    expect(makeStagingId(MS)).toMatch(new RegExp(`^${MS.toString(36)}-[0-9a-z]{6}$`));
  });

  it.each([
    ['https://h/a/b/photo.jpg?x=1', 'photo_edited.jpg'],
    ['https://h/a/noext', 'noext_edited.png'],
    ['https://h/a/..%2F..%2Fetc%2Fpasswd', 'passwd_edited.png'],
    ['https://h/a/%2E%2E', 'image_edited.png'],
    ['http://127.0.0.1:1/%2Fhome%2Fu%2Fshop%2Fx%0A.png', 'x_edited.png'],
    ['data:image/png;base64,AAA', 'image_edited.png'],
  ])('names the edited copy of %s as a plain file name', (url, name) =>
    expect(editedFileName(url)).toBe(name),
  );
});

describe('product video', () => {
  const title = '套视频名-我的店-保温杯-002';
  it.each<[string, () => string, string]>([
    [
      'cleaning keeps spaces inside and drops unsafe characters',
      () => fileNameSafe('  新品/视频:第1版*?  ', 'x') + ' ' + fileNameSafe('///', '视频'),
      '新品视频第1版 视频',
    ],
    [
      'a set title and its group id',
      () => videoSetTitle(videoSetBasePrefix(' ', '保/温杯'), 7) + ' ' + videoSetGroupId('a:b', MS),
      `套视频名-店铺-保温杯-007 ab-${MS.toString(36)}`,
    ],
    ['a clone run', () => cloneGroupId(MS), `vclone-${MS}`],
    ['input pictures', () => inputImageFileName(title, 'reference', 0, '.webp'), `${title}-参考图01.webp`],
    [
      'films',
      () => [nextFilmName(title), looseFilmName('20260105090700', '')].join(' '),
      `${title}-完整成片-001.mp4 图生视频-完整成片-20260105090700-方向.mp4`,
    ],
    [
      'assets outside a set',
      () =>
        ['keyframe', 'clip', 'narration']
          .map((a) => videoAssetFileName(a as 'clip', 'S', '', '.x'))
          .join(' '),
      '图生视频-分镜图-S-分镜.x 图生视频-S-视频.x 图生视频-口播-S-音频.x',
    ],
  ])('%s', (_name, make, expected) => {
    expect(make()).toBe(expected);
  });

  it("names a shot's files and the set-wide files", () => {
    expect(videoSetRoleFiles(title, { index: 0, title: '开/场' })).toEqual({
      storyboardImage: `${title}-分镜01-开场-关键帧.png`,
      shotVideo: `${title}-分镜01-开场-视频片段.mp4`,
      shotAudio: `${title}-分镜01-开场-分镜口播.mp3`,
      mixedVideo: `${title}-分镜01-开场-口播混音.mp4`,
    });
    expect(videoSetFileNames(title, 'g')).toEqual({
      manifestFileName: '_video_set_g.json',
      storyboardFileName: `${title}-文件分镜表.json`,
      audioParamsFileName: `${title}-音频参数.json`,
      finalVideoFileName: `${title}-完整成片.mp4`,
      globalAudioFileName: `${title}-方向口播.mp3`,
      globalMusicFileName: `${title}-背景音乐.mp3`,
    });
  });
});
