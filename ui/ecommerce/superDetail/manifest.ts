// The super detail page "超能详情" ("/ecommerce/detail-page"), saving into "xiangqingye-chaoneng"; its side-menu
// entry is in the menu table (gated by "detail_page").
import type { FeatureManifest } from '@core/app/manifest';

export const superDetailManifest: FeatureManifest = {
  id: 'superDetail',
  routes: [{ path: '/ecommerce/detail-page', guards: 'shop', load: () => import('./EcommerceDetailPage') }],
  galleryDir: 'xiangqingye-chaoneng',
  pageKeys: { sessionPrefixes: ['detailPage:', 'detail_page_'] },
};
