// The inpainting page "局部修复" ("/ecommerce/inpaint"), saving into the gallery folder "jubu-xiufu"; it also
// fills the gallery panel's inpainting slot with the shared editor's dialog, and the task ledger's
// "inpaint-compose" saver (a repaint whose editor is gone is composed and saved at the source's size).
import type { FeatureManifest } from '@core/app/manifest';
import { fillSlot } from '@core/app/slot';
import { galleryInpaintSlot } from '@media/gallery/toolSlots';
import { taskSaverSlot } from '@core/tasks/taskLedger';

export const inpaintManifest: FeatureManifest = {
  id: 'inpaint',
  routes: [{ path: '/ecommerce/inpaint', guards: 'shop', load: () => import('./EcommerceInpaint') }],
  galleryDir: 'jubu-xiufu',
  slots: [
    fillSlot(galleryInpaintSlot, () =>
      import('../inpaintEditor/GalleryInpaintDialog').then((m) => m.GalleryInpaintDialog),
    ),
    fillSlot(taskSaverSlot('inpaint-compose'), () =>
      import('../inpaintEditor/inpaintComposeSaver').then((m) => m.inpaintComposeSaver),
    ),
  ],
};
