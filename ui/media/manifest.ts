// The media library's manifest: the gallery, works and materials pages (the side menu's group "成果管理"
// lists them) and the task runtime's gallery savers (the poller's slot and the ledger's "gallery" kind),
// filled from the file layer.
import type { FeatureManifest } from '@core/app/manifest';
import { fillSlot } from '@core/app/slot';
import { gallerySaverSlot } from '@core/tasks/gallerySaver';
import { taskSaverSlot } from '@core/tasks/taskLedger';

export const mediaManifest: FeatureManifest = {
  id: 'media',
  routes: [
    { path: '/materials', guards: 'shop', load: () => import('./pages/Materials') },
    { path: '/library', guards: 'shop', load: () => import('./pages/WorksLibrary') },
    { path: '/gallery', guards: 'shop', load: () => import('./pages/GalleryFeature') },
  ],
  slots: [
    fillSlot(gallerySaverSlot, () => import('./fileSystem').then((m) => m.batchSaveImages)),
    fillSlot(taskSaverSlot('gallery'), () =>
      import('./fileSystem/taskGallerySaver').then((m) => m.gallerySaver),
    ),
  ],
};
