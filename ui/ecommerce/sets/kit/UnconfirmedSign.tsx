// The sign over a set card whose submission the service has not confirmed yet (its reply was lost): the
// page is checking with the service, and a retry now could pay twice.
import { Spin } from 'antd';
import type { SetPositionTask } from '../setEngine';

export function UnconfirmedSign({ task }: { task: Pick<SetPositionTask, 'status'> }) {
  if (task.status !== 'unconfirmed') return null;
  return (
    <div
      style={{
        position: 'absolute',
        inset: 0,
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
      }}
    >
      <Spin /> <span>提交确认中</span>
      <span style={{ fontSize: 12 }}>正在与后端核对，请勿重试</span>
    </div>
  );
}
