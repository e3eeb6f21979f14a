import { describe, expect, it } from 'vitest';
import { comparisonPairs, isImageData, regenerateAddress, resultList, toFileUrl } from './resultsModel';
import { plainName, zipFolderName } from './resultsZip';

describe('results', () => {
  it('lists a JSON-text path list once, after the page’s own list', () => {
    const task = { resultLocalPaths: '["/a/1.png","/a/2.png"]', resultBase64: ['QUJD'] };
    expect(resultList(task)).toEqual(['QUJD', '/a/1.png', '/a/2.png']);
    const direct = { directDownload: true, resultLocalPaths: ['/a/1.png', '/a/1.png', ''] };
    expect(resultList(direct)).toEqual(['/a/1.png']);
  });

  it('takes only Base64 results and data addresses as image data, never a local path', () => {
    const task = { resultBase64: ['QUJD'], resultLocalPaths: ['/shop/功能图/a.png'] };
    expect(isImageData('QUJD', task)).toBe(true);
    expect(isImageData('data:image/png;base64,QUJD', task)).toBe(true);
    expect(isImageData('/shop/功能图/a.png', task)).toBe(false);
    expect(isImageData('x'.repeat(300), task)).toBe(false);
  });

  it.each([
    ['https://a/b.png', 'https://a/b.png'],
    ['C:\\shop\\a.png', 'file:///C:/shop/a.png'],
    ['/home/a.png', 'file:///home/a.png'],
    ['rel/a.png', 'file:///rel/a.png'],
  ])('file address of %s', (entry, url) => expect(toFileUrl(entry)).toBe(url));

  it('pairs against other completed tasks, else consecutive results, else nothing', () => {
    const results = ['/r/1.png', '/r/2.png', '/r/3.png'];
    expect(comparisonPairs({ id: 1 }, [], results)).toEqual([]);
    expect(comparisonPairs({ id: 1, resultLocalPaths: [] }, [{ id: 2 }], results)).toEqual([
      { left: '/r/1.png', right: '/r/2.png', label: '图1 vs 图2' },
    ]);
    const others = [{ id: 2, resultLocalPaths: ['/o/2.png'] }, { id: 3 }];
    expect(comparisonPairs({ id: 1, resultLocalPaths: results }, others, results)).toEqual([
      { left: '/r/1.png', right: '/o/2.png', label: '#1 vs #2' },
    ]);
  });

  it('opens the drawing engine with the values encoded twice, without empty keys', () => {
    expect(regenerateAddress({ prompt: 'a b', productName: '' })).toBe('/drawing-engine?prompt=a%2520b');
    expect(regenerateAddress({ productName: '杯' })).toBe('/drawing-engine?title=%25E6%259D%25AF');
  });

  it.each([
    ['../新品', '新品'],
    ['C:\\Users\\me\\out.png', 'out.png'],
    ['..', 'fallback'],
    ['.hidden\u0001name', 'hiddenname'],
    ['a/../../b', 'b'],
    ['', 'fallback'],
  ])('cuts %j to the plain name %s', (text, name) => expect(plainName(text, 'fallback')).toBe(name));

  it('names the folder after the product, else the task id, else "export"', () => {
    expect(zipFolderName({ productName: '../新品' }, '9')).toBe('新品');
    expect(zipFolderName({}, '9')).toBe('task_9');
    expect(zipFolderName(null, null)).toBe('export');
  });
});
