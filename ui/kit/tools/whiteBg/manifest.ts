// The white-background tool has no page of its own: it fills the gallery panel's white-background slot.
import type { FeatureManifest } from '@core/app/manifest';
import { fillSlot } from '@core/app/slot';
import { galleryWhiteBgSlot } from '@media/gallery/toolSlots';

export const galleryWhiteBgManifest: FeatureManifest = {
  id: 'galleryWhiteBg',
  slots: [
    fillSlot(galleryWhiteBgSlot, () => import('./GalleryWhiteBgDialog').then((m) => m.GalleryWhiteBgDialog)),
  ],
};
