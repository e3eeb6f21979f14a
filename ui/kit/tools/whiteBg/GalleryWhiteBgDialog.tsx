// The gallery panel's white-background dialog: one picture or the selection, with the result dialog or
// silently, saving into the materials folder "白底图".
import type { GalleryWhiteBgDialogProps } from '@media/gallery/toolSlots';
import { WhiteBgModal } from './WhiteBgModal';

export function GalleryWhiteBgDialog(props: GalleryWhiteBgDialogProps) {
  return (
    <WhiteBgModal
      visible={props.visible}
      image={props.image}
      batchImages={props.batchImages}
      silent={props.silent}
      rootPath={props.rootPath}
      onCancel={props.onCancel}
      onSuccess={props.onSuccess}
    />
  );
}

export default GalleryWhiteBgDialog;
