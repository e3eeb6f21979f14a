// The results page's state and its calls: the task and the completed list read from the service, the
// selection and its ZIP, single downloads, opening and copying paths, and the comparison pairs.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { useNavigate, useSearchParams } from 'react-router-dom';
import { App as AntApp } from 'antd';
import { openPath } from '@core/host/commands';
import { openExternal } from '@core/service/apiClient';
import { serviceErrorText } from '@core/service/errors';
import {
  comparisonPairs,
  isImageData,
  isRemote,
  pathList,
  regenerateAddress,
  resultList,
  toFileUrl,
  type ComparisonPair,
  type ResultTask,
} from './resultsModel';
import { fetchProxiedImage, getTaskStatus, listCompletedTasks } from './api';
import { decodeImageData, exportResultsZip, saveBlob } from './resultsZip';
import { resultImageName } from '@core/shop/fileNames';

const missingTaskText = (taskId: string) => '未找到任务 #' + taskId + '：它不存在，或不属于当前账号';

/** "打开": the host reveals the path; failing that (also outside the host), its file address in the browser. */
async function openEntry(entry: string, fail: () => void) {
  try {
    await openPath({ path: entry });
  } catch {
    try {
      await openExternal(toFileUrl(entry));
    } catch {
      fail();
    }
  }
}

export function useResults() {
  const { message } = AntApp.useApp();
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const taskId = params.get('taskId');
  const [task, setTask] = useState<ResultTask | null>(null);
  const [completed, setCompleted] = useState<ResultTask[]>([]);
  const [loading, setLoading] = useState(false);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [selected, setSelected] = useState<string[]>([]);
  const [pathField, setPathField] = useState('');
  const [zipOpen, setZipOpen] = useState(false);
  const [zipProgress, setZipProgress] = useState<{ done: number; total: number } | null>(null);
  const [comparing, setComparing] = useState(false);
  const [edited, setEdited] = useState<{ from: ComparisonPair[]; pairs: ComparisonPair[] } | null>(null);
  const [pairIndex, setPairIndex] = useState(0);
  const [split, setSplit] = useState(50);
  const [swapped, setSwapped] = useState(false);
  const [fullScreen, setFullScreen] = useState(false);

  const results = useMemo(() => resultList(task), [task]);

  const loadTask = useCallback(async () => {
    if (!taskId) return;
    setLoading(true);
    try {
      const found = await getTaskStatus(Number(taskId));
      // A reply without a task (an id the service does not know) is no task to show.
      if (found?.id === undefined || found?.id === null || String(found.id) === '') {
        const text = missingTaskText(taskId);
        setTask(null);
        setLoadError(text);
        message.warning(text);
        return;
      }
      setTask(found);
      setLoadError(null);
    } catch (e) {
      const status = (e as { response?: { status?: number } })?.response?.status;
      const text = status === 404 ? missingTaskText(taskId) : serviceErrorText(e, '加载结果失败');
      setTask(null);
      message.error(text);
      setLoadError(text);
    } finally {
      setLoading(false);
    }
  }, [taskId, message]);

  useEffect(() => {
    if (!taskId) return;
    const first = setTimeout(() => void loadTask(), 0);
    listCompletedTasks().then(
      (reply: any) => setCompleted(Array.isArray(reply?.tasks) ? reply.tasks : []),
      () => undefined,
    );
    return () => clearTimeout(first);
  }, [taskId, loadTask]);

  // The pairs built from the lists, until the user puts another pair in place of one.
  const built = useMemo(
    () => (comparing ? comparisonPairs(task, completed, results) : []),
    [comparing, task, completed, results],
  );
  const pairs = edited && edited.from === built ? edited.pairs : built;
  const setPairs = (next: (p: ComparisonPair[]) => ComparisonPair[]) =>
    setEdited({ from: built, pairs: next(pairs) });

  const copy = async (text: string) => {
    try {
      await navigator.clipboard.writeText(text);
      message.success('已复制路径');
    } catch {
      message.error('复制失败');
    }
  };
  const open = (entry: string) => void openEntry(entry, () => message.error('打开文件失败'));

  const downloadOne = async (entry: string, index: number) => {
    const name = resultImageName(index + 1);
    try {
      if (isImageData(entry, task)) {
        saveBlob(new Blob([decodeImageData(entry) as BlobPart], { type: 'image/png' }), name);
        message.success('下载成功');
      } else if (!isRemote(entry)) {
        open(entry);
      } else {
        const bytes = await fetchProxiedImage(entry);
        saveBlob(new Blob([bytes as BlobPart], { type: 'image/png' }), name);
        message.success('下载成功');
      }
    } catch {
      message.error('下载失败');
    }
  };

  const downloadZip = async () => {
    if (selected.length === 0) {
      message.warning('请先选择要下载的图片');
      return;
    }
    setZipProgress({ done: 0, total: selected.length });
    try {
      const zip = await exportResultsZip({
        task,
        taskId,
        entries: selected,
        fetchImage: fetchProxiedImage,
        onProgress: (done, total) => setZipProgress({ done, total }),
      });
      saveBlob(zip.blob, zip.fileName);
      message.success('批量下载成功');
    } catch (e) {
      const text = (e as Error)?.message ?? String(e);
      if (text === '没有可下载的文件') message.error(text);
      else message.error('批量下载失败: ' + text);
    } finally {
      setZipProgress(null);
      setZipOpen(false);
    }
  };

  const toggle = (entry: string, on: boolean) =>
    setSelected((s) => (on ? (s.includes(entry) ? s : [...s, entry]) : s.filter((x) => x !== entry)));

  const rawPair = pairs[pairIndex];
  const pair = rawPair && swapped ? { ...rawPair, left: rawPair.right, right: rawPair.left } : rawPair;
  const step = (d: number) => {
    if (pairs.length === 0) return;
    setPairIndex((i) => (i + d + pairs.length) % pairs.length);
  };
  const compareWithNext = (index: number) => {
    const next = (index + 1) % results.length;
    const own = { left: results[index], right: results[next], label: `图${index + 1} vs 图${next + 1}` };
    if (pairs.length === 0 || pairIndex >= pairs.length) {
      setPairs(() => [own]);
      setPairIndex(0);
    } else {
      setPairs((p) => p.map((x, i) => (i === pairIndex ? own : x)));
    }
  };
  const others = completed.filter((t) => String(t.id) !== String(task?.id));

  const downloadAll = () => {
    setSelected(results);
    setZipOpen(true);
  };
  const toggleComparing = () => {
    setComparing((c) => !c);
    setPairIndex(0);
    setSplit(50);
  };
  const regenerate = () => {
    navigate(regenerateAddress(task));
    message.success('已跳转绘图引擎，参数已回填');
  };
  const choosePair = (i: number) => {
    setPairIndex(i);
    setSplit(50);
  };
  /** Another completed task's first result in place of the current pair's right side. */
  const compareWithTask = (id: string) => {
    const chosen = others.find((t) => String(t.id) === id);
    const first = pathList(chosen?.resultLocalPaths)[0];
    if (!first || results.length === 0) return;
    setPairs((p) => {
      const own = { left: results[0], right: first, label: '当前 vs #' + id };
      return p.length === 0 ? [own] : p.map((x, i) => (i === pairIndex ? own : x));
    });
  };

  return {
    taskId,
    task,
    loading,
    loadError,
    results,
    selected,
    setSelected,
    pathField,
    setPathField,
    zipOpen,
    setZipOpen,
    zipProgress,
    comparing,
    pairs,
    pairIndex,
    pair,
    split,
    setSplit,
    setSwapped,
    fullScreen,
    setFullScreen,
    others,
    loadTask,
    copy,
    open,
    downloadOne,
    downloadZip,
    toggle,
    step,
    compareWithNext,
    downloadAll,
    toggleComparing,
    regenerate,
    choosePair,
    compareWithTask,
    goToTasks: () => navigate('/tasks'),
  };
}
