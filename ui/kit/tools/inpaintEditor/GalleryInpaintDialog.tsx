// The gallery panel's inpainting dialog: the shared editor in its dialog on one gallery picture, saving each
// repaint beside the picture's file and telling the panel to list it.
import type { GalleryInpaintDialogProps } from '@media/gallery/toolSlots';
import { InpaintModal } from './InpaintModal';

export function GalleryInpaintDialog({
  open,
  imageUrl,
  originalFilePath,
  rootPath,
  onCancel,
  onSaved,
}: GalleryInpaintDialogProps) {
  return (
    <InpaintModal
      open={open}
      imageUrl={imageUrl}
      originalFilePath={originalFilePath}
      rootPath={rootPath}
      onCancel={onCancel}
      onSaved={() => onSaved()}
    />
  );
}

export default GalleryInpaintDialog;
