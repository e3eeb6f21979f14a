// Dialogs of the set pages: saved sets to load, the help guide, and the insufficient-points notice.
import { Fragment, type ReactNode } from 'react';
import { Button, List, Modal, Spin, Typography } from 'antd';
import { formatDate, ZH_DATE_TIME } from '@core/app/dates';
import type { HistoryEntry } from './setHistory';

export interface HistoryDialogProps {
  open: boolean;
  loading: boolean;
  failed: boolean;
  entries: HistoryEntry[];
  /** A chosen entry, after the dialog was closed. */
  onLoad: (entry: HistoryEntry) => void;
  onClose: () => void;
}

export function HistoryDialog({ open, loading, failed, entries, onLoad, onClose }: HistoryDialogProps) {
  return (
    <Modal title="加载历史套图" open={open} width={600} footer={null} onCancel={onClose}>
      {loading ? (
        <Spin />
      ) : failed ? (
        <div>加载历史套图失败</div>
      ) : entries.length === 0 ? (
        <div>暂无已保存的套图</div>
      ) : (
        <List
          dataSource={entries}
          renderItem={(e) => (
            <List.Item
              data-testid={`history-${e.id}`}
              actions={[
                <Button
                  key="load"
                  type="link"
                  onClick={() => {
                    onClose();
                    onLoad(e);
                  }}
                >
                  加载
                </Button>,
              ]}
            >
              <div>
                <div>{e.title}</div>
                <div style={{ color: '#888', fontSize: 12 }}>
                  {formatDate(e.createdAt, ZH_DATE_TIME)} · {e.count} 张
                </div>
              </div>
            </List.Item>
          )}
        />
      )}
    </Modal>
  );
}

/** A guide text: "# " a level-4 heading, "## " level 5, "- " a list item, an empty line a break. */
export function renderGuide(text: string): ReactNode {
  return text.split('\n').map((line, i) => {
    if (line.startsWith('# '))
      return (
        <Typography.Title key={i} level={4}>
          {line.slice(2)}
        </Typography.Title>
      );
    if (line.startsWith('## '))
      return (
        <Typography.Title key={i} level={5}>
          {line.slice(3)}
        </Typography.Title>
      );
    if (line.startsWith('- ')) return <li key={i}>{line.slice(2)}</li>;
    if (line.trim() === '') return <br key={i} />;
    return (
      <Fragment key={i}>
        <div>{line}</div>
      </Fragment>
    );
  });
}

export function HelpDialog({ open, guide, onClose }: { open: boolean; guide: string; onClose: () => void }) {
  return (
    <Modal title="帮助" open={open} width={600} footer={null} onCancel={onClose}>
      {renderGuide(guide)}
    </Modal>
  );
}

export const isInsufficientPoints = (text: string) => /积分不足|Insufficient points/i.test(text);

export function PointsDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  return (
    <Modal open={open} width={480} centered maskClosable={false} closable={false} footer={null}>
      <div style={{ textAlign: 'center', padding: 16 }}>
        <div style={{ color: '#ff4d4f', fontSize: 24, fontWeight: 600, marginBottom: 16 }}>
          额度不足,及时请充值
        </div>
        <Button type="primary" onClick={onClose}>
          我知道了
        </Button>
      </div>
    </Modal>
  );
}
