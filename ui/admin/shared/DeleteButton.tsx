// The small red "删除" button of a table row, asking before it deletes.
import type { ReactNode } from 'react';
import { Button, Popconfirm } from 'antd';

export function DeleteButton({
  title,
  description,
  dangerOk,
  okText = '删除',
  loading,
  onConfirm,
}: {
  title: ReactNode;
  description?: ReactNode;
  /** The confirming button is red as well. */
  dangerOk?: boolean;
  /** The confirming button's text ("删除" unless a page asks plainly "确定"). */
  okText?: string;
  loading?: boolean;
  onConfirm(): unknown;
}) {
  return (
    <Popconfirm
      title={title}
      description={description}
      okText={okText}
      okButtonProps={dangerOk ? { danger: true } : undefined}
      cancelText="取消"
      onConfirm={onConfirm}
    >
      <Button size="small" danger loading={loading}>
        删除
      </Button>
    </Popconfirm>
  );
}
