// The buyer-show page "买家秀" ("/ecommerce/feature-image"), saving into the gallery folder
// "maijiaxiu-shengcheng".
import type { FeatureManifest } from '@core/app/manifest';

export const buyerShowManifest: FeatureManifest = {
  id: 'buyerShow',
  routes: [
    { path: '/ecommerce/feature-image', guards: 'shop', load: () => import('./EcommerceFeatureImage') },
  ],
  menu: { group: 'content-group', label: '  买家秀', gateKey: 'feature_image' },
  galleryDir: 'maijiaxiu-shengcheng',
  pageKeys: { sessionPrefixes: ['buyerShow:', 'pm_buyer-show'] },
  state: { storageKey: 'amq_buyer_show_tasks' },
};
