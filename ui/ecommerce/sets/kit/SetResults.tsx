// The results area of a set page: the header with counts and actions, the grid of position cards (states,
// retry, version dots), the card menu and its dialogs (preview, edit prompt, metadata).
import { useState } from 'react';
import { Button, Dropdown, Empty, Input, Modal, Spin, Tag, Tooltip, type MenuProps } from 'antd';
import { CheckCircleFilled, DeleteOutlined } from '@ant-design/icons';
import type { SetPositionTask } from '../setEngine';
import { cardAspect } from './cardTexts';
import { UnconfirmedSign } from './UnconfirmedSign';
import { VersionButtons, VersionDots } from './VersionPicks';

export interface SetResultsProps {
  title: string;
  tasks: SetPositionTask[];
  ratio: string;
  /** Display addresses by position id + "-" + version index. */
  displayUrls: Record<string, string>;
  saving: boolean;
  onLoadHistory: () => void;
  onSaveToWorks: () => void;
  onClear: () => void;
  onRegenerate: (task: SetPositionTask, prompt?: string) => void;
  onInpaint: (task: SetPositionTask, url: string) => void;
  onRemove: (task: SetPositionTask) => void;
  onSelectVersion: (task: SetPositionTask, index: number) => void;
  /** A card's own ratio ("w:h"), when cards differ (default: `ratio`). */
  cardRatio?: (task: SetPositionTask) => string;
  /** The text of the empty list. */
  emptyText?: string;
  /** The prompt of the current version's file (PNG metadata) when the task knows none. */
  promptFromFile: (task: SetPositionTask) => Promise<string>;
}

const busy = (t: SetPositionTask) => t.status === 'queued' || t.status === 'running' || !!t.regenerating;

export function urlOf(task: SetPositionTask, urls: Record<string, string>): string {
  const v = task.versions[task.currentVersion];
  return urls[`${task.positionId}-${task.currentVersion}`] || v?.url || '';
}

export function SetResults(props: SetResultsProps) {
  const { tasks, displayUrls } = props;
  const [preview, setPreview] = useState<SetPositionTask | null>(null);
  const [previewVersion, setPreviewVersion] = useState(0);
  const [editing, setEditing] = useState<{ task: SetPositionTask; text: string } | null>(null);
  const [meta, setMeta] = useState<SetPositionTask | null>(null);
  const running = tasks.filter(busy).length;
  const ok = tasks.filter((t) => t.status === 'success').length;
  const failed = tasks.filter((t) => t.status === 'failed').length;

  const openEdit = async (task: SetPositionTask) => {
    let text = task.versions[task.currentVersion]?.prompt || task.prompt;
    if (!text) text = await props.promptFromFile(task).catch(() => '');
    setEditing({ task, text });
  };

  const menuOf = (task: SetPositionTask): MenuProps => {
    const success = task.status === 'success';
    const items: MenuProps['items'] = [
      { key: 'full', label: '全分辨率查看', disabled: !success },
      ...(success
        ? [
            { key: 'inpaint', label: '局部重绘' },
            { key: 'edit', label: '编辑提示词' },
            { key: 'meta', label: '查看元数据' },
            { key: 'regen', label: '重新生成' },
          ]
        : []),
      ...(task.status === 'failed' ? [{ key: 'retry', label: '重试（重新生成）' }] : []),
      { type: 'divider' as const },
      { key: 'remove', label: '删除此图', danger: true },
    ];
    return {
      items,
      onClick: ({ key }) => {
        if (key === 'full') {
          setPreview(task);
          setPreviewVersion(task.currentVersion);
        } else if (key === 'inpaint') props.onInpaint(task, urlOf(task, displayUrls));
        else if (key === 'edit') void openEdit(task);
        else if (key === 'meta') setMeta(task);
        else if (key === 'regen' || key === 'retry') props.onRegenerate(task);
        else if (key === 'remove') props.onRemove(task);
      },
    };
  };

  const shownPreview = preview ? (tasks.find((t) => t.positionId === preview.positionId) ?? preview) : null;
  const previewUrl = shownPreview
    ? displayUrls[`${shownPreview.positionId}-${previewVersion}`] ||
      shownPreview.versions[previewVersion]?.url ||
      ''
    : '';

  return (
    <div data-testid="set-results">
      <div style={{ display: 'flex', alignItems: 'center', gap: 8, flexWrap: 'wrap', marginBottom: 8 }}>
        <strong>{props.title}</strong>
        <Tag>{tasks.length} 张</Tag>
        <span data-testid="set-running">{running} 进行中</span>
        <span data-testid="set-success" style={{ color: '#52c41a' }}>
          ✓{ok}
        </span>
        <span data-testid="set-failed" style={{ color: '#ff4d4f' }}>
          ✗{failed}
        </span>
        {tasks.length > 0 ? (
          <>
            <Button size="small" onClick={props.onLoadHistory}>
              加载历史套图
            </Button>
            <Button size="small" disabled={ok === 0} loading={props.saving} onClick={props.onSaveToWorks}>
              保存到作品库
            </Button>
            <Button size="small" aria-label="清空结果" icon={<DeleteOutlined />} onClick={props.onClear} />
          </>
        ) : (
          <Button size="small" onClick={props.onLoadHistory}>
            加载历史套图
          </Button>
        )}
      </div>
      {tasks.length === 0 ? (
        <Empty description={props.emptyText ?? '生成结果将显示在这里'} />
      ) : (
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(4, 1fr)', gap: 8 }}>
          {tasks.map((task) => {
            const url = urlOf(task, displayUrls);
            return (
              <Dropdown key={task.positionId} menu={menuOf(task)} trigger={['contextMenu']}>
                <div
                  data-testid={`set-card-${task.positionId}`}
                  data-status={task.status}
                  onClick={() => {
                    if (task.status === 'success' && url) {
                      setPreview(task);
                      setPreviewVersion(task.currentVersion);
                    }
                  }}
                  style={{
                    position: 'relative',
                    aspectRatio: cardAspect(props.cardRatio?.(task) ?? props.ratio),
                    background: '#fafafa',
                    border: '1px solid #eee',
                    borderRadius: 6,
                    overflow: 'hidden',
                  }}
                >
                  {url ? (
                    <img
                      src={url}
                      alt={task.positionLabel}
                      style={{ width: '100%', height: '100%', objectFit: 'contain' }}
                    />
                  ) : null}
                  <span
                    style={{
                      position: 'absolute',
                      top: 4,
                      left: 6,
                      fontSize: 12,
                      background: '#fffc',
                      padding: '0 4px',
                    }}
                  >
                    {task.positionLabel}
                  </span>
                  {busy(task) ? (
                    <div
                      style={{
                        position: 'absolute',
                        inset: 0,
                        display: 'flex',
                        flexDirection: 'column',
                        alignItems: 'center',
                        justifyContent: 'center',
                      }}
                    >
                      <Spin />
                      <span>{task.regenerating ? '重新生成中...' : '生成中...'}</span>
                    </div>
                  ) : null}
                  <UnconfirmedSign task={task} />
                  {task.status === 'failed' && !task.regenerating ? (
                    <div
                      style={{
                        position: 'absolute',
                        inset: 0,
                        background: '#ff4d4f22',
                        display: 'flex',
                        flexDirection: 'column',
                        alignItems: 'center',
                        justifyContent: 'center',
                      }}
                    >
                      <span style={{ color: '#ff4d4f' }}>生成失败</span>
                      <Tooltip title={task.error || '未知错误'}>
                        <Button
                          size="small"
                          onClick={(e) => {
                            e.stopPropagation();
                            props.onRegenerate(task);
                          }}
                        >
                          重试
                        </Button>
                      </Tooltip>
                    </div>
                  ) : null}
                  {task.status === 'success' ? (
                    <CheckCircleFilled style={{ position: 'absolute', top: 4, right: 4, color: '#52c41a' }} />
                  ) : null}
                  {task.status === 'success' && task.error ? (
                    // A result that was made but not saved is not shown as a plain success.
                    <div
                      data-testid={`save-failed-${task.positionId}`}
                      style={{
                        position: 'absolute',
                        left: 0,
                        right: 0,
                        bottom: 0,
                        background: '#fff7e6e6',
                        color: '#d46b08',
                        fontSize: 12,
                        padding: '2px 6px',
                      }}
                    >
                      {task.error}
                    </div>
                  ) : null}
                  <VersionDots
                    count={task.versions.length}
                    current={task.currentVersion}
                    onSelect={(i, e) => {
                      e.stopPropagation();
                      props.onSelectVersion(task, i);
                    }}
                  />
                </div>
              </Dropdown>
            );
          })}
        </div>
      )}
      <Modal open={!!shownPreview} width={900} footer={null} onCancel={() => setPreview(null)}>
        {previewUrl ? (
          <img src={previewUrl} alt="" style={{ width: '100%' }} />
        ) : (
          <div style={{ height: 300, background: '#eee' }} />
        )}
        {shownPreview ? (
          <VersionButtons
            count={shownPreview.versions.length}
            shown={previewVersion}
            onSelect={setPreviewVersion}
          />
        ) : null}
      </Modal>
      <Modal
        title="编辑提示词"
        open={!!editing}
        width={700}
        okText="以新提示词重新生成"
        cancelText="取消"
        onCancel={() => setEditing(null)}
        onOk={() => {
          const e = editing;
          setEditing(null);
          // An emptied text regenerates with the position's generated prompt.
          if (e) props.onRegenerate(e.task, e.text.trim() ? e.text : undefined);
        }}
      >
        <Input.TextArea
          rows={10}
          value={editing?.text ?? ''}
          placeholder="修改提示词后点击确认重新生成..."
          onChange={(ev) => setEditing((e) => (e ? { ...e, text: ev.target.value } : e))}
        />
      </Modal>
      <Modal
        title={meta ? '元数据 - ' + meta.positionLabel : ''}
        open={!!meta}
        footer={null}
        onCancel={() => setMeta(null)}
      >
        {meta ? (
          <div>
            <div>位置：{meta.positionLabel}</div>
            <div>状态：{meta.status}</div>
            <div>版本数：{meta.versions.length}</div>
            <div>当前版本：#{meta.currentVersion + 1}</div>
            {meta.versions[meta.currentVersion]?.prompt || meta.prompt ? (
              <div>
                提示词：
                <pre style={{ maxHeight: 240, overflow: 'auto', whiteSpace: 'pre-wrap' }}>
                  {meta.versions[meta.currentVersion]?.prompt || meta.prompt}
                </pre>
              </div>
            ) : null}
          </div>
        ) : null}
      </Modal>
    </div>
  );
}
