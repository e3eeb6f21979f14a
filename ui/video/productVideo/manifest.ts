// The product-video page "商品视频" ("/media/image-to-video", gallery folder "tusheng-shipin"): its route,
// menu entry (gated by "video", which the registry names "image_to_video"), page memory and session keys
// (kept across a reload), and the task runtime's saver of its keyframes, clips, speech and music (kind
// "video-asset").
import type { FeatureManifest } from '@core/app/manifest';
import { fillSlot } from '@core/app/slot';
import { taskSaverSlot } from '@core/tasks/taskLedger';
import { KEPT_ON_RELOAD, SESSION_PREFIX } from './pageKeys';

export const productVideoManifest: FeatureManifest = {
  id: 'productVideo',
  routes: [{ path: '/media/image-to-video', guards: 'shop', load: () => import('./ImageToVideo') }],
  menu: { group: 'video-group', label: '  商品视频', gateKey: 'video' },
  galleryDir: 'tusheng-shipin',
  pageKeys: { sessionPrefixes: [SESSION_PREFIX], keptOnReload: [...KEPT_ON_RELOAD] },
  slots: [
    fillSlot(taskSaverSlot('video-asset'), () =>
      import('./productVideoActions').then((m) => m.videoAssetSaver),
    ),
  ],
};
