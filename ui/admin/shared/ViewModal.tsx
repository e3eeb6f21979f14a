// A dialog that only shows something (no buttons): open while `value` is set, closed by its cross.
import type { ReactNode } from 'react';
import { Modal } from 'antd';

export function ViewModal<T>({
  value,
  title,
  width,
  onClose,
  children,
}: {
  value: T | null | undefined;
  title: ReactNode;
  width?: number;
  onClose(): void;
  children(value: T): ReactNode;
}) {
  const shown = value !== null && value !== undefined;
  return (
    <Modal open={shown} title={title} width={width} footer={null} onCancel={onClose}>
      {shown && children(value)}
    </Modal>
  );
}
