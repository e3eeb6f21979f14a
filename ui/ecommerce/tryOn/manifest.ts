// The try-on page "模特与展示" ("/ecommerce/model-tryon"), saving into the gallery folder "zhineng-huanzhuang".
// Its slice is its own store under "amq_tryon_page_state"; its image lists live under "modelTryon:".
import type { FeatureManifest } from '@core/app/manifest';

export const tryOnManifest: FeatureManifest = {
  id: 'modelTryon',
  routes: [{ path: '/ecommerce/model-tryon', guards: 'shop', load: () => import('./EcommerceModelTryon') }],
  menu: { group: 'content-group', label: '  模特与展示', gateKey: 'model_tryon' },
  galleryDir: 'zhineng-huanzhuang',
  pageKeys: { sessionPrefixes: ['modelTryon:', 'pm_model-tryon'], localKeys: ['amq_tryon_page_state'] },
  state: { storageKey: 'amq_tryon_page_state' },
};
