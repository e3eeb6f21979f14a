// The media library's manifest: the gallery, works and materials pages (the side menu's group "成果管理"
// lists them) and the task runtime's gallery-saver slot, filled from the file layer.
import type { FeatureManifest } from '@core/app/manifest';
import { fillSlot } from '@core/app/slot';
import { gallerySaverSlot } from '@core/tasks/gallerySaver';

export const mediaManifest: FeatureManifest = {
  id: 'media',
  routes: [
    { path: '/materials', guards: 'shop', load: () => import('./pages/Materials') },
    { path: '/library', guards: 'shop', load: () => import('./pages/WorksLibrary') },
    { path: '/gallery', guards: 'shop', load: () => import('./pages/GalleryFeature') },
  ],
  slots: [fillSlot(gallerySaverSlot, () => import('./fileSystem').then((m) => m.batchSaveImages))],
};
