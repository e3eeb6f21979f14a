import { expect, it } from 'vitest';
import {
  addCard,
  cardName,
  missingField,
  requestBody,
  resolutionPreview,
  ZERO_MARGINS,
} from './postProcessPageModel';

const opts = { margins: ZERO_MARGINS, resolution: { width: 1024, height: 1024 } };

it.each([
  ['remove-bg', { image_url: 'u' }, { image_url: 'H' }],
  [
    'background-replace',
    { image_url: 'u', background_prompt: '海边' },
    { image_url: 'H', background_prompt: '海边' },
  ],
  [
    'inpaint',
    { image_url: 'u', mask_prompt: '换成红色' },
    { image_url: 'H', mask_prompt: '换成红色', width: 1024, height: 1024, mask_image: 'M' },
  ],
] as const)('%s body', (op, values, body) => {
  expect(requestBody(op, values, 'H', { ...opts, mask: 'M' })).toEqual(body);
});

it('extends a 1024×1024 canvas by 256 left and right to 1536×1024', () => {
  const margins = { left: 256, right: 256, top: 0, bottom: 0 };
  expect(requestBody('outpaint', { image_url: 'u' }, 'H', { ...opts, margins })).toEqual({
    image_url: 'H',
    extend_left: 256,
    extend_right: 256,
    extend_top: 0,
    extend_bottom: 0,
    user_prompt: '',
    width: 1536,
    height: 1024,
  });
  expect(resolutionPreview(1024, 1024, margins)).toBe('分辨率预览：原分辨率 1024×1024 → 扩展后 1536×1024');
});

it.each([
  ['remove-bg', { image_url: '' }, '请输入图片URL'],
  ['background-replace', { image_url: 'u' }, '请输入目标场景'],
  ['inpaint', { image_url: 'u', mask_prompt: ' ' }, '请输入重绘提示词'],
  ['outpaint', { image_url: 'u' }, null],
] as const)('%s checks its fields', (op, v, msg) => expect(missingField(op, v)).toBe(msg));

it('keeps eight cards, the newest first; unnamed cards count up', () => {
  let cards: any[] = [];
  for (let i = 1; i <= 9; i++)
    cards = addCard(cards, {
      id: i,
      name: cardName('', cards.length),
      mode: 'remove-bg',
      imageUrl: '',
      status: 'queued',
      resultUrls: [],
    });
  expect(cards.map((c) => c.id)).toEqual([9, 8, 7, 6, 5, 4, 3, 2]);
  expect(cards[7].name).toBe('后期结果 2');
  expect(cardName(' 主图优化版 ', 3)).toBe('主图优化版');
});
