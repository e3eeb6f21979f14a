import { describe, expect, it } from 'vitest';
import { appendSlot, droppedLinks, normalizeSlots, placeDropped, reorderSlots, setSlot } from './slots';

const n = (k: number) => Array.from({ length: k }, (_, i) => `u${i + 1}`);

describe('product slots', () => {
  it('compact to six filled, one empty slot after fewer', () => {
    expect(normalizeSlots(['', 'a', '', 'b'])).toEqual(['a', 'b', '']);
    expect(normalizeSlots(n(8))).toEqual(n(6));
    expect(setSlot([''], 3, 'x')).toEqual(['x', '']);
    expect(appendSlot(n(6), 'g')).toEqual([...n(5), 'g']);
    expect(appendSlot(['a', ''], 'g')).toEqual(['a', 'g', '']);
  });

  it('a drag moves the picture onto the place of the target and pads to six', () => {
    expect(reorderSlots(['a', 'b', 'c', ''], 0, 2)).toEqual(['b', 'c', 'a', '', '', '']);
    expect(reorderSlots(['a', 'b', ''], 0, 2)).toEqual(['a', 'b', '', '', '', '']);
  });

  it.each([
    ['three onto two filled', ['a', 'b', ''], '', n(3), [...['a', 'b'], ...n(3), ''], ''],
    ['eight onto an empty page', [''], '', n(8), n(6), 'u7'],
    ['past six with a brand image', n(6), 'brand', ['x'], n(6), 'brand'],
  ])('drop: %s', (_, slots, brand, urls, wantSlots, wantBrand) => {
    expect(placeDropped(slots, brand, urls)).toEqual({ slots: wantSlots, brand: wantBrand });
  });

  it('dropped text fetches only http(s), data and blob lines', () => {
    const text = [
      '# comment',
      'https://a.example/x.png',
      '',
      'file:///etc/passwd',
      'javascript:alert(1)',
      ' data:image/png;base64,AA ',
      'blob:http://x/1',
      'ftp://h/f',
      '/relative.png',
    ].join('\n');
    expect(droppedLinks(text)).toEqual([
      'https://a.example/x.png',
      'data:image/png;base64,AA',
      'blob:http://x/1',
    ]);
  });
});
