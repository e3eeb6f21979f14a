// The folder of the try-on folder batch: the switch into and out of the batch, the folder chosen with the
// picker or typed as a path (desktop only), its scan with what it says about the photos it found and
// skipped, and the batch cards that a new scan or leaving the batch makes stale.
import { useState } from 'react';
import { isDesktopShell } from '@core/host';
import { pageMessage as message } from '@kit/taskList/pageMessage';
import { errorMessageText } from '@core/service/errors';
import { useTryonSession } from './batchSession';
import { scanProductFolder, scanTypedFolder, type FolderScan } from './folderScan';
import { FOLDER_BATCH_MAX } from './tryonPlan';
import { hasTaskId, useTryonStore } from './tryonState';

/** Takes out the batch cards never submitted (while a batch runs, only its drafts). */
const dropUnsubmittedBatchTasks = (running: boolean) =>
  useTryonStore
    .getState()
    .setTryonTasks((list) =>
      list.filter(
        (t) =>
          !t.batch ||
          hasTaskId(t) ||
          (running ? t.status !== 'draft' : !['draft', 'queued', 'running'].includes(t.status)),
      ),
    );

export function useTryonFolderScan() {
  const [scan, setScan] = useState<FolderScan | null>(null);
  const [scanning, setScanning] = useState(false);
  const [pathDraft, setPathDraft] = useState(() => useTryonSession.getState().folderPath);
  const [summary, setSummary] = useState('');
  const scanned = scan?.images ?? [];

  const takeScan = (result: FolderScan, typed: boolean) => {
    setScan(result);
    setPathDraft(result.folderLabel);
    useTryonSession.getState().set({
      folderPath: result.folderLabel,
      enabled: Object.fromEntries(result.images.map((i) => [i.name, true])),
    });
    dropUnsubmittedBatchTasks(false);
    setSummary('');
    const n = result.images.length;
    const m = result.skipped.length;
    if (n === 0) {
      if (!typed) message.warning('该文件夹第一层没有可用图片（支持 jpg/jpeg/png/webp/bmp，单张 ≤10MB）');
      else if (m === 0)
        message.warning(
          '文件夹 "' + result.folderLabel + '" 第一层没有可用图片（支持 jpg/jpeg/png/webp/bmp，单张 ≤10MB）',
        );
    } else if (n > FOLDER_BATCH_MAX)
      message.warning('识别到 ' + n + ' 张，超过单次上限 ' + FOLDER_BATCH_MAX + ' 张，请分批处理');
    else if (m > 0) message.info('已识别 ' + n + ' 张商品图，跳过 ' + m + ' 个非图片/超大文件');
  };

  const browse = async () => {
    setScanning(true);
    try {
      const result = await scanProductFolder();
      if (result) takeScan(result, false);
    } catch (e) {
      message.error(errorMessageText(e) || '扫描文件夹失败');
    } finally {
      setScanning(false);
    }
  };

  const scanTyped = async (raw: string) => {
    const path = raw.trim();
    if (!path) {
      setScan(null);
      useTryonSession.getState().set({ folderPath: '' });
      return;
    }
    if (!isDesktopShell())
      return void message.warning('网页版暂不支持直接输入路径，请使用「浏览」按钮选目录');
    if (path === useTryonSession.getState().folderPath && scan) return;
    setScanning(true);
    try {
      takeScan(await scanTypedFolder(path), true);
    } catch (e) {
      message.error(errorMessageText(e) || '扫描路径失败');
    } finally {
      setScanning(false);
    }
  };

  /** Forgets the folder and its scan. */
  const clear = () => {
    setScan(null);
    setPathDraft('');
    setSummary('');
  };

  const leaveFolderBatch = () => {
    const running = useTryonSession.getState().running;
    useTryonSession.getState().set({
      folderBatch: false,
      folderPath: '',
      progress: running ? useTryonSession.getState().progress : null,
    });
    clear();
    dropUnsubmittedBatchTasks(running);
  };
  const switchFolderBatch = (on: boolean) => {
    if (on) {
      useTryonSession.getState().set({ folderBatch: true });
      const remembered = useTryonSession.getState().folderPath;
      if (remembered && isDesktopShell()) void scanTyped(remembered);
    } else leaveFolderBatch();
  };

  return {
    scan,
    scanned,
    scanning,
    pathDraft,
    setPathDraft,
    summary,
    setSummary,
    browse,
    scanTyped,
    switchFolderBatch,
    leaveFolderBatch,
    clear,
  };
}

export type TryonFolderScan = ReturnType<typeof useTryonFolderScan>;
