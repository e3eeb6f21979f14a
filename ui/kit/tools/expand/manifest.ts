// The outpainting page "智能拓图" ("/ecommerce/expand"), saving into the gallery folder "zhineng-tuotu"; its
// side-menu entry is in the menu table (gated by "outpaint" or "expand").
import type { FeatureManifest } from '@core/app/manifest';

export const expandManifest: FeatureManifest = {
  id: 'expand',
  routes: [{ path: '/ecommerce/expand', guards: 'shop', load: () => import('./EcommerceExpand') }],
  galleryDir: 'zhineng-tuotu',
  // The picture state "expand:imageState" is left out of the page reset on purpose: it survives a reload.
};
