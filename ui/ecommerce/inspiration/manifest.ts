// The inspiration detail-set page "详情页-灵感" ("/ecommerce/detail-inspiration"), saving into
// "xiangqingye-linggan"; its side-menu entry is in the menu table (gated by "detail_inspiration").
import type { FeatureManifest } from '@core/app/manifest';

export const detailInspirationManifest: FeatureManifest = {
  id: 'detailInspiration',
  routes: [
    {
      path: '/ecommerce/detail-inspiration',
      guards: 'shop',
      load: () => import('./EcommerceDetailInspiration'),
    },
  ],
  galleryDir: 'xiangqingye-linggan',
  pageKeys: { sessionPrefixes: ['inspiration:'] },
};
