// The dialog of a record's editor: "创建" for a new record, "保存" for one being edited, busy while saving.
import type { ReactNode } from 'react';
import { Modal, type ModalProps } from 'antd';

export function EditorModal({
  isNew,
  title,
  width,
  okText,
  busy,
  styles,
  onSave,
  onClose,
  children,
}: {
  isNew: boolean;
  title: ReactNode;
  width?: number;
  okText?: string;
  /** Omitted where a page's save shows no busy button. */
  busy?: boolean;
  styles?: ModalProps['styles'];
  onSave(): unknown;
  onClose(): void;
  children: ReactNode;
}) {
  return (
    <Modal
      open
      destroyOnHidden
      width={width}
      title={title}
      okText={okText ?? (isNew ? '创建' : '保存')}
      cancelText="取消"
      confirmLoading={busy}
      styles={styles}
      onOk={onSave}
      onCancel={onClose}
    >
      {children}
    </Modal>
  );
}
