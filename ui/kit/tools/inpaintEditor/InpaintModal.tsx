// The inpainting editor in a dialog, for the gallery panel and the set pages.
import { Modal } from 'antd';
import { InpaintEditor, type InpaintEditorProps } from './InpaintEditor';

export interface InpaintModalProps extends InpaintEditorProps {
  open: boolean;
  onCancel: () => void;
}

export function InpaintModal({ open, onCancel, ...editor }: InpaintModalProps) {
  return (
    <Modal
      title="局部重绘"
      open={open}
      onCancel={onCancel}
      width={1100}
      footer={null}
      mask={false}
      maskClosable={false}
      destroyOnHidden
    >
      <InpaintEditor {...editor} />
    </Modal>
  );
}

export default InpaintModal;
