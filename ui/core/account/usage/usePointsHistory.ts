// The points history's state and its calls: the latest 50 billing records, read again every 10 s while the
// page is shown, and the CSV export (into a picked folder in the desktop host, a download in a browser).
import { useEffect, useState } from 'react';
import { App } from 'antd';
import { isDesktopShell } from '@core/service/apiClient';
import { getBillingRecords } from '@core/service/api/system';
import { pickFolder, saveTextFile } from '@core/host';
import { saveBlob } from '@core/host/browserDownload';
import { billingCsv, billingRecordsOf, type BillingRecord } from './usageModel';
import { pointsHistoryFileName } from '@core/shop/fileNames';

export const POINTS_HISTORY_REFRESH_MS = 10000;

/**
 * Exports the CSV and answers where it went: inside the desktop host into a folder the user picks
 * (null when the picker was cancelled), in a browser through its download.
 */
async function exportCsv(content: string, name: string): Promise<string | null> {
  if (!isDesktopShell()) {
    saveBlob(new Blob([content], { type: 'text/csv;charset=utf-8;' }), name);
    return '浏览器的下载文件夹中的 ' + name;
  }
  const folder = await pickFolder();
  if (!folder) return null;
  const path = folder.replace(/[\\/]+$/, '') + '/' + name;
  await saveTextFile({ path, content });
  return path;
}

export function usePointsHistory() {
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

  return { records, onExport };
}
