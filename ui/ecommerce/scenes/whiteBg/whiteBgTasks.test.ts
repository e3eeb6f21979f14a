import { describe, expect, it } from 'vitest';
import { WHITE_BG_DEFAULT_PROMPT } from '@kit/tools/whiteBg/whiteBgModel';
import { buildWhiteBgPrompt, sourceNameOf, storedWhiteBgTasks } from './whiteBgTasks';

const extraction = (x: string) =>
  `仅保留图片中的「${x}」，将画面中其它物体与背景全部移除，替换为纯白色背景，「${x}」保持完整清晰、边缘干净利落，符合电商白底图规范`;
const TEMPLATE = { systemPrompt: '  你是电商修图师 ', content: '纯白背景，商品居中' };

describe('buildWhiteBgPrompt', () => {
  it.each([
    ['提取水杯 ignores the template', '提取水杯', TEMPLATE, extraction('水杯')],
    [
      'the object ends at a comma, blanks after 提取 skipped',
      '请提取 红色杯子，放大',
      TEMPLATE,
      extraction('红色杯子'),
    ],
    [
      'empty instruction and template: the built-in text',
      '  ',
      { systemPrompt: '', content: ' ' },
      WHITE_BG_DEFAULT_PROMPT,
    ],
    ['empty instruction: system prompt and content', '', TEMPLATE, '你是电商修图师\n纯白背景，商品居中'],
    [
      '保持红色 on its own line after the template',
      '保持红色',
      TEMPLATE,
      '你是电商修图师\n纯白背景，商品居中\n保持红色',
    ],
    ['提取 alone is an ordinary instruction', '提取', { content: '白底' }, '白底\n提取'],
  ])('%s', (_name, instruction, template, expected) => {
    expect(buildWhiteBgPrompt(instruction, template)).toBe(expected);
  });
});

describe('entries', () => {
  it.each([
    ['https://cdn.test/a/%E6%9D%AF.png?x=1', 0, '杯.png'],
    ['data:image/png;base64,AAAA', 2, '待处理图3'],
    ['blob:http://localhost/123', 0, '待处理图1'],
    ['asset://localhost/%2Fhome%2Fs%2Fstaging%2Fwhite-bg%2F17_shirt.png', 0, '17_shirt.png'],
  ])('source name of %s', (url, index, expected) => {
    expect(sourceNameOf(url, index)).toBe(expected);
  });

  it('stores a saved result as its file and never a blob address', () => {
    const stored = storedWhiteBgTasks([
      {
        id: 'a',
        sourceUrl: 's',
        sourceName: 'n',
        prompt: 'p',
        status: 'success',
        imageUrl: 'blob:x',
        localPath: '/shop/a.png',
      },
      { id: 'b', sourceUrl: 's', sourceName: 'n', prompt: 'p', status: 'success', imageUrl: 'blob:y' },
      {
        id: 'c',
        sourceUrl: 's',
        sourceName: 'n',
        prompt: 'p',
        status: 'success',
        imageUrl: 'https://r/c.png',
      },
    ]);
    expect(stored.map((t) => t.imageUrl)).toEqual(['/shop/a.png', '', 'https://r/c.png']);
  });
});
