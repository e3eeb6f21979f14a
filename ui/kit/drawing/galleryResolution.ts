// The gallery panel's resolution conversion: the preset sizes, the two canvas conversions as PNG bytes and
// the custom dialog, handed to the panel through its slot.
import type { GalleryResolutionTools } from '@media/gallery/toolSlots';
import { CustomResolutionDialog } from './CustomResolutionDialog';
import { RESOLUTION_PRESETS, cropToPng, fitToPng } from './resolution';

export const galleryResolutionTools: GalleryResolutionTools = {
  presets: RESOLUTION_PRESETS,
  fitToPng,
  cropToPng,
  CustomDialog: CustomResolutionDialog,
};
