// The main-image and poster set page "主图海报" ("/ecommerce/main-poster"), saving into "zhutu-haibao"; its
// side-menu entry is in the menu table (gated by "main_poster", open also with "main_image").
import type { FeatureManifest } from '@core/app/manifest';
import { fillSlot } from '@core/app/slot';
import { taskSaverSlot } from '@core/tasks/taskLedger';

export const mainPosterManifest: FeatureManifest = {
  id: 'mainPoster',
  routes: [{ path: '/ecommerce/main-poster', guards: 'shop', load: () => import('./EcommerceMainPoster') }],
  galleryDir: 'zhutu-haibao',
  pageKeys: { sessionPrefixes: ['mainPoster:'] },
  // The ledger's saver of every set page's drawings (main poster, inspiration, super detail, replica,
  // replace): what no page saves is saved into its set slot by the runtime.
  slots: [
    fillSlot(taskSaverSlot('set-slot'), () => import('../sets/setSlotSaver').then((m) => m.setSlotSaver)),
  ],
};
