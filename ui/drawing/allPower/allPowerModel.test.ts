import { describe, expect, it } from 'vitest';
import { switchesOnChoosing } from '@drawing/vocab';
import {
  STRUCTURE_LINE,
  buildViewSection,
  insertMention,
  moveItem,
  opensMentionList,
  sizeStringOf,
  taskResultItems,
} from './allPowerModel';

describe('view section', () => {
  it.each([
    [
      '道具设定图 with its switches',
      '道具设定图',
      switchesOnChoosing('道具设定图'),
      'set_design_only',
      [
        '画面用途/布局类型：道具设定图',
        '必须严格按以下视图/构图要求出图：主视图、正视、侧视、后视、爆炸图、拆解图，所有要求都要在画面中准确呈现',
        STRUCTURE_LINE,
      ],
    ],
    ['"always" with 通用绘图 adds the structure line', '通用绘图', [], 'always', [STRUCTURE_LINE]],
    ['"set_design_only" with 通用绘图 adds nothing', '通用绘图', [], 'set_design_only', null],
    ['"off" leaves the layout line only', '场景设定图', [], 'off', ['画面用途/布局类型：场景设定图']],
  ] as const)('%s', (_n, type, on, desc, lines) => {
    const section = buildViewSection(type, on, desc);
    expect(section).toBe(lines ? '[构图与视图要求]\n' + lines.join('\n') : '');
  });
});

describe('"@" trigger', () => {
  it.each([
    ['typed at the start', '', '@', 1, 2, true],
    ['typed after a space', '看 ', '看 @', 3, 2, true],
    ['typed after a CJK comma', '的配色，', '的配色，@', 5, 2, true],
    ['after a Chinese character', '用', '用@', 2, 2, true],
    ['after a letter', 'a', 'a@', 2, 2, false],
    ['after an accented letter', 'é', 'é@', 2, 2, false],
    ['after a digit', '1', '1@', 2, 2, false],
    ['after "_"', '_', '_@', 2, 2, false],
    ['after "@"', '@', '@@', 2, 2, false],
    ['pasted with other text', '', 'x @', 3, 2, false],
    ['pasted "@" alone replacing a selection', 'ab', '@', 1, 2, false],
    ['without assets', '', '@', 1, 0, false],
    ['caret not after it', '', '@', 0, 2, false],
  ])('%s', (_n, before, after, caret, assets, opens) => {
    expect(opensMentionList(before, after, caret, assets)).toBe(opens);
  });

  it('inserts "@N " in place of the typed "@" with the caret after it', () => {
    expect(insertMention('看@的配色', 1, 2)).toEqual({ text: '看@2 的配色', caret: 4 });
  });
});

it('moves a dragged asset onto another position', () => {
  expect(moveItem(['a', 'b', 'c'], 0, 2)).toEqual(['b', 'c', 'a']);
  expect(moveItem(['a', 'b', 'c'], 2, 0)).toEqual(['c', 'a', 'b']);
  expect(moveItem(['a', 'b'], 0, 5)).toEqual(['a', 'b']);
});

it.each([
  [{ ratio: 'auto' }, 'auto'],
  [{ ratio: '1:1', customWidth: 800, customHeight: 600 }, '800x600'],
  [{ ratio: '1:1', resolution: '2K' }, ''],
])('size text of %o is "%s"', (choice, text) => expect(sizeStringOf(choice)).toBe(text));

it('reads a task result as the larger of addresses and Base64 data, Base64 first at each place', () => {
  expect(taskResultItems({ imageUrls: 'https://x/1.png', base64Data: ['AAA', 'BBB'] })).toEqual([
    { kind: 'base64', value: 'data:image/png;base64,AAA' },
    { kind: 'base64', value: 'data:image/png;base64,BBB' },
  ]);
  expect(taskResultItems({ imageUrls: ['https://x/1.png', 'https://x/2.png'] }).map((r) => r.kind)).toEqual([
    'url',
    'url',
  ]);
  expect(taskResultItems(undefined)).toEqual([]);
});
