// The picture square of a result card: the finished picture, the failure's text, or a busy sign saying
// whether the task is queued or drawing.
import type { CSSProperties } from 'react';
import { Spin } from 'antd';

export function ResultPicture(props: {
  status?: string;
  /** The address shown once the task has succeeded. */
  url: string;
  /** The CSS aspect ratio of the square ("1 / 1"). */
  ratio: string;
  fit?: 'cover' | 'contain';
  /** The text of a failed task. */
  failure: string;
  failureStyle?: CSSProperties;
  /** The busy sign also carries its word as its tip. */
  tip?: boolean;
  onOpen?: () => void;
}) {
  const { status, url } = props;
  const waitWord = status === 'queued' ? '排队中' : '生成中';
  return (
    <div
      onClick={props.onOpen}
      onDoubleClick={props.onOpen}
      style={{
        aspectRatio: props.ratio,
        background: '#f5f5f5',
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        overflow: 'hidden',
      }}
    >
      {status === 'success' && url ? (
        <img src={url} alt="" style={{ width: '100%', height: '100%', objectFit: props.fit ?? 'cover' }} />
      ) : status === 'failed' ? (
        <span style={{ color: '#ff4d4f', ...props.failureStyle }}>{props.failure}</span>
      ) : status === 'success' ? null : (
        // The word stands once: as the busy sign's tip, or else inside it.
        <Spin tip={props.tip ? waitWord : undefined}>
          <div style={{ padding: 30 }}>{props.tip ? null : waitWord}</div>
        </Spin>
      )}
    </div>
  );
}
