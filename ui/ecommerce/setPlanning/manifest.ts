// The main-image and poster set page "主图海报" ("/ecommerce/main-poster"), saving into "zhutu-haibao"; its
// side-menu entry is in the menu table (gated by "main_poster", open also with "main_image").
import type { FeatureManifest } from '@core/app/manifest';

export const mainPosterManifest: FeatureManifest = {
  id: 'mainPoster',
  routes: [{ path: '/ecommerce/main-poster', guards: 'shop', load: () => import('./EcommerceMainPoster') }],
  galleryDir: 'zhutu-haibao',
  pageKeys: { sessionPrefixes: ['mainPoster:'] },
};
