// The page "智能调色" ("/ecommerce/color-adjust"); its results go into the gallery folder "secai-tiaozheng" (outside the registry).
import type { FeatureManifest } from '@core/app/manifest';

export const colorAdjustManifest: FeatureManifest = {
  id: 'colorAdjust',
  routes: [{ path: '/ecommerce/color-adjust', guards: 'shop', load: () => import('./EcommerceColorAdjust') }],
};
