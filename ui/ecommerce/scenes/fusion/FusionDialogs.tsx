// The fusion page's own dialogs beside the result list's (kit/taskList): the version buttons of the large
// view, a card's metadata and the history of saved sets.
import type { Dispatch, SetStateAction } from 'react';
import { Button, Modal, Space } from 'antd';
import { currentVersionOf, useFusionStore, type FusionTask, type HistoryEntry } from './fusionState';

type Setter<T> = Dispatch<SetStateAction<T>>;

/** The versions of the task shown large, one button each; a single version shows none. */
export function FusionVersions({
  task,
  setPreview,
}: {
  task: FusionTask;
  setPreview: Setter<FusionTask | null>;
}) {
  if (task.versions.length <= 1) return null;
  return (
    <Space style={{ marginTop: 8 }}>
      {task.versions.map((_, i) => (
        <Button
          key={i}
          size="small"
          onClick={() => {
            useFusionStore.getState().updateTask(task.positionId, { currentVersion: i });
            setPreview({ ...task, currentVersion: i });
          }}
        >
          {'版本 ' + (i + 1)}
        </Button>
      ))}
    </Space>
  );
}

export function FusionDialogs({
  fusion,
}: {
  fusion: {
    metadata: FusionTask | null;
    setMetadata: Setter<FusionTask | null>;
    history: HistoryEntry[] | null;
    setHistory: Setter<HistoryEntry[] | null>;
    loadSet: (entry: HistoryEntry) => Promise<void>;
  };
}) {
  const { metadata, setMetadata, history, setHistory, loadSet } = fusion;
  return (
    <>
      <Modal
        open={metadata !== null}
        title={'元数据 - ' + (metadata?.positionLabel ?? '')}
        footer={null}
        onCancel={() => setMetadata(null)}
        destroyOnHidden
      >
        {metadata && (
          <div style={{ lineHeight: 2 }}>
            <div>{'位置：' + metadata.positionLabel}</div>
            <div>{'状态：' + metadata.status}</div>
            <div>{'版本数：' + metadata.versions.length}</div>
            <div>{'当前版本：#' + (metadata.currentVersion + 1)}</div>
            <div>提示词：</div>
            <pre style={{ whiteSpace: 'pre-wrap' }}>
              {currentVersionOf(metadata)?.prompt ?? metadata.prompt}
            </pre>
          </div>
        )}
      </Modal>
      <Modal
        open={history !== null}
        title="加载历史套图"
        width={600}
        footer={null}
        onCancel={() => setHistory(null)}
      >
        {history && history.length === 0 && <div>暂无已保存的套图</div>}
        {history?.map((h) => (
          <div
            key={h.fileName}
            data-testid="fusion-history"
            style={{ display: 'flex', gap: 8, alignItems: 'center', padding: '6px 0' }}
          >
            <div style={{ flex: 1 }}>
              <div>{h.title}</div>
              <div style={{ color: '#999', fontSize: 12 }}>
                {h.count + ' 张 · ' + (h.createdAt ? new Date(h.createdAt).toLocaleString() : '')}
              </div>
            </div>
            <Button size="small" onClick={() => void loadSet(h)}>
              加载
            </Button>
          </div>
        ))}
      </Modal>
    </>
  );
}
