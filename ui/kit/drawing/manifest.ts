// The drawing helpers' part in the gallery panel: its resolution-conversion slot.
import type { FeatureManifest } from '@core/app/manifest';
import { fillSlot } from '@core/app/slot';
import { galleryResolutionSlot } from '@media/gallery/toolSlots';

export const drawingHelpersManifest: FeatureManifest = {
  id: 'drawingHelpers',
  slots: [
    fillSlot(galleryResolutionSlot, () =>
      import('./galleryResolution').then((m) => m.galleryResolutionTools),
    ),
  ],
};
