// The framework updater's state above every page. It acts only when the host exposes the framework's
// global page object; this host never does, so no request is made and the banner stays empty.
import { lazy, Suspense, useCallback, useEffect, useState } from 'react';
import { App as AntApp, Button } from 'antd';
import { hasFrameworkGlobal } from '@core/host';
import { LateAlert as Alert } from './lateComponents';

// The bar shows only while an update downloads, the notes only once an update is found: their modules (the
// notes bring the Markdown renderer and sanitiser) load then.
const Progress = lazy(() => import('antd/es/progress'));
const ReleaseNotes = lazy(() => import('./ReleaseNotes').then((m) => ({ default: m.ReleaseNotes })));

export interface UpdateInfo {
  version: string;
  currentVersion: string;
  updatable: boolean;
  body?: string;
  date?: string;
}

/** The framework's updater as the page would reach it through the global object. */
interface FrameworkUpdater {
  check(): Promise<{
    version: string;
    currentVersion: string;
    body?: string;
    date?: string;
    downloadAndInstall(onEvent: (e: { event: string }) => void): Promise<void>;
  } | null>;
}

function frameworkUpdater(): FrameworkUpdater | null {
  const g = (window as { __TAURI__?: { updater?: FrameworkUpdater } }).__TAURI__;
  return g?.updater ?? null;
}

export const UPDATE_CHECK_DELAY_MS = 3000;

export function useUpdater() {
  const { message } = AntApp.useApp();
  const [updateInfo, setUpdateInfo] = useState<UpdateInfo | null>(null);
  const [downloading, setDownloading] = useState(false);
  const [progress, setProgress] = useState<number | null>(0);
  const [error, setError] = useState<string | null>(null);

  const checkUpdate = useCallback(async () => {
    if (!hasFrameworkGlobal()) return;
    setError(null);
    try {
      const update = await frameworkUpdater()!.check();
      setUpdateInfo(
        update
          ? {
              version: update.version,
              currentVersion: update.currentVersion,
              updatable: true,
              body: update.body,
              date: update.date,
            }
          : { version: '', currentVersion: '', updatable: false },
      );
    } catch (e) {
      console.error('检查更新失败:', e);
      setError('检查更新失败');
    }
  }, []);

  const downloadAndInstall = useCallback(async () => {
    if (!updateInfo?.updatable || !hasFrameworkGlobal()) return;
    setDownloading(true);
    setProgress(0);
    try {
      const update = await frameworkUpdater()!.check();
      await update?.downloadAndInstall((e) => {
        if (e.event === 'Started') setProgress(0);
        else if (e.event === 'Progress') setProgress(null);
        else if (e.event === 'Finished') setProgress(100);
      });
    } catch (e) {
      console.error('下载更新失败:', e);
      message.error('下载更新失败，请重试');
      setDownloading(false);
    }
  }, [updateInfo, message]);

  useEffect(() => {
    const timer = setTimeout(() => void checkUpdate(), UPDATE_CHECK_DELAY_MS);
    return () => clearTimeout(timer);
  }, [checkUpdate]);

  return { updateInfo, downloading, progress, error, checkUpdate, downloadAndInstall };
}

export function UpdateBanner() {
  const updater = useUpdater();
  if (!updater.updateInfo) return null;
  return (
    <Suspense fallback={null}>
      <UpdateNotice {...updater} updateInfo={updater.updateInfo} />
    </Suspense>
  );
}

function UpdateNotice({
  updateInfo,
  downloading,
  progress,
  error,
  checkUpdate,
  downloadAndInstall,
}: ReturnType<typeof useUpdater> & { updateInfo: UpdateInfo }) {
  const gap = { marginBottom: 16 };
  if (error) {
    return (
      <Alert
        type="warning"
        showIcon
        style={gap}
        title="检查更新失败"
        description={error}
        action={<Button onClick={() => void checkUpdate()}>重试</Button>}
      />
    );
  }
  if (updateInfo.updatable && downloading) {
    return (
      <Alert
        type="info"
        showIcon
        style={gap}
        title={'正在下载更新 v' + updateInfo.version}
        description={
          <div>
            <Suspense fallback={null}>
              <Progress percent={progress ?? 100} status="active" showInfo={progress !== null} />
            </Suspense>
            下载完成后将自动重启应用
          </div>
        }
      />
    );
  }
  if (updateInfo.updatable) {
    return (
      <Alert
        type="info"
        showIcon
        style={gap}
        title={'发现新版本 v' + updateInfo.version}
        description={
          <div>
            {updateInfo.body && (
              <Suspense fallback={null}>
                <ReleaseNotes text={updateInfo.body} />
              </Suspense>
            )}
            {updateInfo.date && <div>发布时间: {updateInfo.date}</div>}
          </div>
        }
        action={
          <Button type="primary" loading={downloading} onClick={() => void downloadAndInstall()}>
            下载更新
          </Button>
        }
      />
    );
  }
  return (
    <Alert type="success" showIcon style={gap} title={'当前已是最新版本 v' + updateInfo.currentVersion} />
  );
}
