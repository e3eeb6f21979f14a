// The main-image studio's manifest: its page behind the shop guard, its menu entry and gallery folder,
// and the keys the page reset clears.
import type { FeatureManifest } from '@core/app/manifest';

export const mainImageManifest: FeatureManifest = {
  id: 'mainImage',
  routes: [{ path: '/ecommerce/main-image', guards: 'shop', load: () => import('./EcommerceMainImage') }],
  menu: { group: 'content-group', label: '  超能主图', gateKey: 'main_image' },
  galleryDir: 'zhutu-shengcheng',
  pageKeys: {
    sessionPrefixes: ['mainImage:', 'main_image_'],
    sessionKeys: ['mainImage:externalProductImage'],
    localKeys: ['amq_main_image_state', 'amq_analysis_cost'],
  },
  state: { storageKey: 'amq_main_image_state' },
};
