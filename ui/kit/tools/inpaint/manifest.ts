// The inpainting page "局部修复" ("/ecommerce/inpaint"), saving into the gallery folder "jubu-xiufu"; it also
// fills the gallery panel's inpainting slot with the shared editor's dialog.
import type { FeatureManifest } from '@core/app/manifest';
import { fillSlot } from '@core/app/slot';
import { galleryInpaintSlot } from '@media/gallery/toolSlots';

export const inpaintManifest: FeatureManifest = {
  id: 'inpaint',
  routes: [{ path: '/ecommerce/inpaint', guards: 'shop', load: () => import('./EcommerceInpaint') }],
  galleryDir: 'jubu-xiufu',
  slots: [
    fillSlot(galleryInpaintSlot, () =>
      import('../inpaintEditor/GalleryInpaintDialog').then((m) => m.GalleryInpaintDialog),
    ),
  ],
};
