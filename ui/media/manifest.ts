// The media library's manifest: it fills the task runtime's gallery-saver slot (its pages join here).
import type { FeatureManifest } from '@core/app/manifest';
import { fillSlot } from '@core/app/slot';
import { gallerySaverSlot } from '@core/tasks/gallerySaver';

export const mediaManifest: FeatureManifest = {
  id: 'media',
  slots: [fillSlot(gallerySaverSlot, () => import('./fileSystem').then((m) => m.batchSaveImages))],
};
