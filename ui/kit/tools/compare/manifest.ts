// The page "对比图" ("/ecommerce/compare"); its results go into the gallery folder "duibitu-shengcheng" (outside the registry).
import type { FeatureManifest } from '@core/app/manifest';

export const compareManifest: FeatureManifest = {
  id: 'compare',
  routes: [{ path: '/ecommerce/compare', guards: 'shop', load: () => import('./EcommerceCompare') }],
};
