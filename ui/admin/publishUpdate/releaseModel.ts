// The release page's rules: the multipart form of a publish, file sizes, the result box and the manual
// copy command (its server account, address and folder are build-time operator settings).
import { RELEASE_SERVER_DIR, RELEASE_SERVER_HOST, RELEASE_SERVER_USER } from '@core/service/env';
import { utcDay } from '@core/app/dates';

/** The installer types the file choice takes: the Windows ones and this Linux build's package. */
export const INSTALLER_ACCEPT = '.exe,.msi,.deb';

export const todayUtc = (now = new Date()) => utcDay(now);

/** The publish body: version, date (today when empty), notes (empty text when empty) and the file if chosen. */
export function publishForm(
  values: { version: string; date?: string; body?: string },
  file: File | null,
  now = new Date(),
): FormData {
  const form = new FormData();
  form.append('version', values.version);
  form.append('date', values.date?.trim() || todayUtc(now));
  form.append('body', values.body ?? '');
  if (file) form.append('file', file, file.name);
  return form;
}

/** Bytes as "<n>B", "<n.n>KB" or "<n.n>MB". */
export function sizeText(bytes: unknown): string {
  const n = Number(bytes) || 0;
  if (n < 1024) return `${n}B`;
  if (n < 1024 * 1024) return `${(n / 1024).toFixed(1)}KB`;
  return `${(n / 1048576).toFixed(1)}MB`;
}

export interface PublishResult {
  success?: boolean;
  version?: string;
  download_url?: string;
  cloud_sync?: string;
}

export function resultBox(r: PublishResult) {
  const synced = String(r.cloud_sync ?? '').includes('成功');
  return {
    type: synced ? ('success' as const) : ('warning' as const),
    title: `版本 v${r.version ?? ''} ${r.success ? '发布成功' : '发布失败'}`,
    sync: `云端同步：${r.cloud_sync ?? '未尝试'}`,
    manualCopy: !synced,
  };
}

/** The secure-copy line that puts an installer into the service's update folder by hand. */
export const manualCopyCommand = () =>
  `scp {安装包路径} ${RELEASE_SERVER_USER}@${RELEASE_SERVER_HOST}:${RELEASE_SERVER_DIR.replace(/\/+$/, '')}/update_artifacts/`;
