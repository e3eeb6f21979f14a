// The positions of the main-image and poster set page as the seller sees them, for suites that check an order.

/** The eight positions of the main-image mode, in their page order. */
export const MAIN_IMAGE_POSITIONS = [
  'hero_scene',
  'selling_detail',
  'use_case',
  'brand_kv',
  'comparison',
  'function',
  'combo',
  'hot_ctr',
];
