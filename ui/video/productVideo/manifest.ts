// The product-video page "商品视频" ("/media/image-to-video", gallery folder "tusheng-shipin"): its route,
// menu entry (gated by "video", which the registry names "image_to_video"), page memory and session keys.
import type { FeatureManifest } from '@core/app/manifest';

export const productVideoManifest: FeatureManifest = {
  id: 'productVideo',
  routes: [{ path: '/media/image-to-video', guards: 'shop', load: () => import('./ImageToVideo') }],
  menu: { group: 'video-group', label: '  商品视频', gateKey: 'video' },
  galleryDir: 'tusheng-shipin',
  pageKeys: { sessionPrefixes: ['imageToVideo:'] },
};
