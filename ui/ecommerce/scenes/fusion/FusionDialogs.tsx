// The dialogs of the fusion page: the card menu, the large view with its versions, the prompt editor that
// regenerates one position, a card's metadata, the history of saved sets and the help.
import type { Dispatch, SetStateAction } from 'react';
import { Button, Input, Modal, Space } from 'antd';
import { PointerMenu, type PointerMenuState } from '@media/gallery/PointerMenu';
import { pageMessage as message } from '@kit/taskList/pageMessage';
import { FUSION_GUIDE } from './fusionGuide';
import { currentVersionOf, useFusionStore, type FusionTask, type HistoryEntry } from './fusionState';

type Setter<T> = Dispatch<SetStateAction<T>>;

export function FusionDialogs(props: {
  menu: PointerMenuState | null;
  setMenu: Setter<PointerMenuState | null>;
  preview: FusionTask | null;
  setPreview: Setter<FusionTask | null>;
  shownUrl: (task: FusionTask) => string;
  editing: { task: FusionTask; text: string } | null;
  setEditing: Setter<{ task: FusionTask; text: string } | null>;
  regenerate: (task: FusionTask, edited?: string) => Promise<void>;
  metadata: FusionTask | null;
  setMetadata: Setter<FusionTask | null>;
  history: HistoryEntry[] | null;
  setHistory: Setter<HistoryEntry[] | null>;
  loadSet: (entry: HistoryEntry) => Promise<void>;
  helpOpen: boolean;
  setHelpOpen: Setter<boolean>;
}) {
  const { menu, setMenu, preview, setPreview, shownUrl, editing, setEditing, regenerate } = props;
  const { metadata, setMetadata, history, setHistory, loadSet, helpOpen, setHelpOpen } = props;
  return (
    <>
      <PointerMenu state={menu} onClose={() => setMenu(null)} />
      <Modal
        open={preview !== null}
        title={preview?.positionLabel}
        width={900}
        footer={null}
        onCancel={() => setPreview(null)}
        destroyOnHidden
      >
        {preview && (
          <>
            <img
              src={shownUrl(
                useFusionStore.getState().tasks.find((t) => t.positionId === preview.positionId) ?? preview,
              )}
              alt=""
              style={{ width: '100%' }}
            />
            {preview.versions.length > 1 && (
              <Space style={{ marginTop: 8 }}>
                {preview.versions.map((_, i) => (
                  <Button
                    key={i}
                    size="small"
                    onClick={() => {
                      useFusionStore.getState().updateTask(preview.positionId, { currentVersion: i });
                      setPreview({ ...preview, currentVersion: i });
                    }}
                  >
                    {'版本 ' + (i + 1)}
                  </Button>
                ))}
              </Space>
            )}
          </>
        )}
      </Modal>
      <Modal
        open={editing !== null}
        title="编辑提示词"
        okText="以新提示词重新生成"
        onCancel={() => setEditing(null)}
        onOk={() => {
          if (!editing) return;
          if (!editing.text.trim()) return void message.warning('提示词不能为空');
          const { task, text } = editing;
          setEditing(null);
          void regenerate(task, text);
        }}
        destroyOnHidden
      >
        <Input.TextArea
          rows={10}
          value={editing?.text ?? ''}
          placeholder="修改提示词后点击确认重新生成..."
          onChange={(e) => setEditing((cur) => (cur ? { ...cur, text: e.target.value } : cur))}
        />
      </Modal>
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
      <Modal open={helpOpen} title="帮助" footer={null} onCancel={() => setHelpOpen(false)}>
        <pre style={{ whiteSpace: 'pre-wrap', fontFamily: 'inherit' }}>{FUSION_GUIDE}</pre>
      </Modal>
    </>
  );
}
