// Overlay copy of the main images: the positions, and the copywriting request the service's language model
// answers from the analysis and the page's settings.

import { requestMainImageCopywriting, type MainImageCopywritingBody } from '@core/service/api/mainImage';
import { normalizeList } from '@core/service/normalizeList';
import type { CopySettings, MainImageProduct, MainImageStrategy } from './state';

export const COPY_POSITIONS: readonly { value: string; label: string }[] = Object.freeze([
  { value: 'top_left', label: '左上角' },
  { value: 'top_right', label: '右上角' },
  { value: 'bottom_left', label: '左下角' },
  { value: 'bottom_right', label: '右下角' },
  { value: 'center', label: '居中' },
  { value: 'auto', label: '自动留白检测（AI）' },
]);

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : '');

/** The request body from the page state; the mood sent is the director's emotion, not the copy mood. */
export function buildCopywritingBody(
  product: Pick<MainImageProduct, 'analysis' | 'sellingPoints' | 'analysisModel'>,
  strategy: Pick<MainImageStrategy, 'platforms' | 'mainImageType' | 'director' | 'language'>,
): MainImageCopywritingBody {
  const a = product.analysis;
  const colours = normalizeList(a?.colors)
    .filter((c) => c.trim() !== '')
    .join('/');
  return {
    product_name: text(a?.category) || text(product.sellingPoints[0]) || '电商商品',
    product_description: [text(a?.material), colours].filter((s) => s !== '').join('；'),
    selling_points: [...product.sellingPoints],
    platform: strategy.platforms[0] || 'generic',
    main_image_type: strategy.mainImageType,
    mood: strategy.director?.emotion ?? '',
    language: strategy.language,
    model: product.analysisModel,
  };
}

/** Posts the body and returns the reply's copy fields. */
export function generateMainImageCopy(body: MainImageCopywritingBody): Promise<Record<string, unknown>> {
  return requestMainImageCopywriting(body);
}

/** The copy after a reply: its members over the current ones, and copy switched on. */
export function mergeCopywriting(current: CopySettings, reply: Record<string, unknown>): CopySettings {
  return { ...current, ...reply, enabled: true } as CopySettings;
}
