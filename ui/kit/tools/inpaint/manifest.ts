// The inpainting page "局部修复" ("/ecommerce/inpaint"), saving into the gallery folder "jubu-xiufu".
import type { FeatureManifest } from '@core/app/manifest';

export const inpaintManifest: FeatureManifest = {
  id: 'inpaint',
  routes: [{ path: '/ecommerce/inpaint', guards: 'shop', load: () => import('./EcommerceInpaint') }],
  galleryDir: 'jubu-xiufu',
};
