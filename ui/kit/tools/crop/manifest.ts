// The page "画面裁剪" ("/ecommerce/crop"); its results go into the gallery folder "tupian-caijian" (outside the registry).
import type { FeatureManifest } from '@core/app/manifest';

export const cropManifest: FeatureManifest = {
  id: 'crop',
  routes: [{ path: '/ecommerce/crop', guards: 'shop', load: () => import('./EcommerceCrop') }],
};
