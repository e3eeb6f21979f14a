// The page "详情页文字" ("/ecommerce/detail-text"); its results go into the gallery folder "xiangqing-wenan" (outside the registry).
import type { FeatureManifest } from '@core/app/manifest';

export const detailTextManifest: FeatureManifest = {
  id: 'detailText',
  routes: [{ path: '/ecommerce/detail-text', guards: 'shop', load: () => import('./DetailText') }],
};
