// The two detail-set transform pages: "详情页-复刻" saving into "xiangqingye-fuke" and "详情页-替换" saving
// into "xiangqingye-tihuan"; their side-menu entries are in the menu table.
import type { FeatureManifest } from '@core/app/manifest';

export const detailReplicaManifest: FeatureManifest = {
  id: 'detailReplica',
  routes: [
    { path: '/ecommerce/detail-replica', guards: 'shop', load: () => import('./EcommerceDetailReplica') },
  ],
  galleryDir: 'xiangqingye-fuke',
  pageKeys: { sessionPrefixes: ['detailReplica:'] },
};

export const detailReplaceManifest: FeatureManifest = {
  id: 'detailReplace',
  routes: [
    { path: '/ecommerce/detail-replace', guards: 'shop', load: () => import('./EcommerceDetailReplace') },
  ],
  galleryDir: 'xiangqingye-tihuan',
  pageKeys: { sessionPrefixes: ['detailReplace:'] },
};
