// "翎币流水": the latest 50 billing records, refreshed every 10 s while the page is shown, with CSV export.
import { useEffect, useState } from 'react';
import { App, Button, Card, Table, Tag } from 'antd';
import { DownloadOutlined, TransactionOutlined } from '@ant-design/icons';
import { isDesktopShell } from '@core/service/apiClient';
import { getBillingRecords } from '@core/service/api/system';
import { pickFolder, saveTextFile } from '@core/host';
import {
  KIND_TAGS,
  amountCell,
  billingCsv,
  billingRecordsOf,
  localTime,
  pointsAfterOf,
  type BillingRecord,
} from './usageModel';
import { pointsHistoryFileName } from '@core/shop/fileNames';

export const POINTS_HISTORY_REFRESH_MS = 10000;

function download(content: string, name: string): void {
  const blob = new Blob([content], { type: 'text/csv;charset=utf-8;' });
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

/**
 * Exports the CSV and answers where it went: inside the desktop host into a folder the user picks
 * (null when the picker was cancelled), in a browser through its download.
 */
async function exportCsv(content: string, name: string): Promise<string | null> {
  if (!isDesktopShell()) {
    download(content, name);
    return '浏览器的下载文件夹中的 ' + name;
  }
  const folder = await pickFolder();
  if (!folder) return null;
  const path = folder.replace(/[\\/]+$/, '') + '/' + name;
  await saveTextFile({ path, content });
  return path;
}

export default function PointsHistory() {
  const { message } = App.useApp();
  const [records, setRecords] = useState<BillingRecord[]>([]);
  const onExport = () =>
    exportCsv(billingCsv(records), pointsHistoryFileName()).then(
      (where) => {
        if (where) message.success('已导出到 ' + where);
      },
      () => message.error('导出 CSV 失败，请确认所选文件夹可以写入'),
    );

  useEffect(() => {
    let alive = true;
    const load = () =>
      getBillingRecords(50).then(
        (reply) => {
          const list = billingRecordsOf(reply);
          if (alive && list) setRecords(list);
        },
        () => undefined,
      );
    void load();
    const timer = setInterval(load, POINTS_HISTORY_REFRESH_MS);
    return () => {
      alive = false;
      clearInterval(timer);
    };
  }, []);

  return (
    <Card
      data-testid="points-history"
      title={
        <span>
          <TransactionOutlined /> 翎币流水
          <Button
            size="small"
            icon={<DownloadOutlined />}
            style={{ marginLeft: 12 }}
            onClick={() => void onExport()}
          >
            导出 CSV
          </Button>
          <span style={{ color: '#999', fontSize: 12, marginLeft: 12, fontWeight: 'normal' }}>
            最近 50 条（自动刷新）
          </span>
        </span>
      }
    >
      <Table
        size="small"
        rowKey={(r) => String(r.id)}
        dataSource={records}
        pagination={{ pageSize: 20, showSizeChanger: false }}
        columns={[
          { title: '时间', dataIndex: 'createdAt', render: (t: string) => localTime(t) },
          {
            title: '类型',
            dataIndex: 'kind',
            render: (k: string) => {
              const tag = KIND_TAGS[k];
              return tag ? <Tag color={tag.color}>{tag.label}</Tag> : k;
            },
          },
          {
            title: '金额',
            dataIndex: 'pointsCost',
            render: (_: unknown, r: BillingRecord) => {
              const c = amountCell(r);
              return (
                <span style={{ color: c.color, fontWeight: c.bold ? 'bold' : undefined }}>{c.text}</span>
              );
            },
          },
          {
            title: '任务',
            dataIndex: 'taskId',
            render: (id: unknown) => (id === undefined || id === null || id === '' ? '-' : '#' + String(id)),
          },
          { title: '用途', dataIndex: 'taskType' },
          {
            title: '当前余额',
            dataIndex: 'metadata',
            render: (_: unknown, r: BillingRecord) => pointsAfterOf(r),
          },
        ]}
      />
    </Card>
  );
}
