import { describe, expect, it } from 'vitest';
import { buildManifestHeader, slotFilePath, storedFusionTasks } from './fusionState';
import { defaultControlsForMode } from './fusionPrompts';

const ROOT = '/home/s/shops/店';
const FOLDER = ROOT + '/功能图/智能融图';

describe('slotFilePath', () => {
  it.each([
    ['a file name inside the folder', { fileName: 'a.png' }, FOLDER + '/a.png'],
    ['a localPath naming that file', { fileName: 'a.png', localPath: FOLDER + '/a.png' }, FOLDER + '/a.png'],
    [
      'a localPath elsewhere is not taken',
      { fileName: 'a.png', localPath: '/etc/passwd' },
      FOLDER + '/a.png',
    ],
    ['a file name with folders keeps its base name', { fileName: '../../../etc/x.png' }, FOLDER + '/x.png'],
    ['a Windows path keeps its base name', { fileName: 'C:\\Users\\x\\y.png' }, FOLDER + '/y.png'],
    ['no file name: nothing, whatever localPath says', { fileName: '', localPath: '/etc/passwd' }, undefined],
    ['a name of dots is no file', { fileName: '..' }, undefined],
  ])('%s', (_name, slot, expected) => {
    expect(slotFilePath(ROOT, { positionId: 'reuse_1', ...slot })).toBe(expected);
  });
});

describe('stored and written forms', () => {
  it('a version keeps its address only while it has no saved file and is not in memory', () => {
    const [t] = storedFusionTasks([
      {
        positionId: 'reuse_1',
        positionLabel: '复用背景',
        status: 'success',
        currentVersion: 0,
        prompt: 'p',
        versions: [
          { url: 'blob:x', localPath: '' },
          { url: 'https://r/a.png', localPath: FOLDER + '/a.png' },
          { url: 'https://r/b.png' },
        ],
      },
    ]);
    expect(t.versions.map((v) => v.url)).toEqual(['', '', 'https://r/b.png']);
  });

  it.each([
    ['pure_ai', { sceneTheme: 'camping', quantity: '8' }],
    ['reuse', {}],
  ])('the manifest header of %s names theme and quantity only in pure AI', (mode, extra) => {
    const header = buildManifestHeader({
      groupId: 'fusion-1-abcdef',
      title: 't',
      storeName: '店',
      mode,
      sceneTheme: 'camping',
      quantity: '8',
      aspectRatio: '1:1',
      resolution: '1k',
      model: '1001',
      productImageCount: 1,
      backgroundImageCount: 0,
      fusionControls: defaultControlsForMode(mode),
      slots: [],
      now: new Date('2026-01-01T00:00:00Z'),
    });
    expect(header).toMatchObject({
      taskType: 'product_fusion',
      createdAt: '2026-01-01T00:00:00.000Z',
      ...extra,
    });
    if (mode !== 'pure_ai') expect(header).not.toHaveProperty('sceneTheme');
  });
});
