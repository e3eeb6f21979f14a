// The fusion page's list actions: saving to the works library, the history of saved sets, the card menu,
// the pictures taken in and the page reset.
import type { useFusionState } from './useFusionState';
import type { useFusionResults } from './useFusionResults';
import type { useFusionAnalysis } from './useFusionAnalysis';
import type { useFusionGeneration } from './useFusionGeneration';
import { MAX_BACKGROUNDS, MAX_PRODUCTS, isMode } from './fusionStart';
import { importedResult, sendIntoList } from '@kit/taskList/resultActions';
import { type MouseEvent } from 'react';
import { fileToPngDataUrl } from '@core/image/imageExif';
import { trackIntake } from '@kit/intake';
import { normalizeToPersistableUrl } from '@core/shop/stagingImageStore';
import { pageReset } from '@core/shop/usePageMemory';
import { downloadToMaterial, downloadToWork } from '@media/fileSystem';
import { REMOVED_TEXT } from '@kit/taskList';
import { fileNameOf, resultMenuEntries, resultRecord } from '@kit/taskList/resultMenu';
import { defaultControlsForMode } from './fusionPrompts';
import {
  FALLBACK_ROOT,
  FUSION_FOLDER,
  STAGING_KEY,
  currentVersionOf,
  findRun,
  listHistory,
  loadHistorySet,
  registerSlot,
  saveFusionPicture,
  galleryPositionId,
  useFusionStore,
  type FusionTask,
  type HistoryEntry,
} from './fusionState';
import { errorMessageText } from '@core/service/errors';
import { labelledResultName } from '@core/shop/fileNames';

export function useFusionActions(
  p: ReturnType<typeof useFusionState> &
    ReturnType<typeof useFusionResults> &
    ReturnType<typeof useFusionAnalysis> &
    ReturnType<typeof useFusionGeneration>,
) {
  const {
    message,
    root,
    storeName,
    drawingModel,
    tasks,
    resolution,
    productImages,
    setProductImages,
    backgroundImages,
    setBackgroundImages,
    setAnalysisResult,
    setStructuredData,
    mode,
    setMode,
    setControls,
    setPrompt,
    setSectionText,
    setSceneTheme,
    setQuantity,
    aspectRatio,
    setAspectRatio,
    setResolution,
    setLastError,
    dialogs,
    setMetadata,
    setHistory,
    setGalleryKey,
    shownUrl,
    regenerate,
  } = p;
  // List actions.
  const saveAllToWorks = async () => {
    const done = tasks.filter((t) => t.status === 'success' && currentVersionOf(t));
    if (done.length === 0) return void message.warning('暂无成功结果可保存');
    let saved = 0;
    for (const task of done) {
      const version = currentVersionOf(task)!;
      if (version.localPath) {
        saved++;
        continue;
      }
      const path = await saveFusionPicture({
        rootPath: root || FALLBACK_ROOT,
        picture: { displayUrl: version.url, url: version.url },
        storeName,
        prompt: version.prompt ?? task.prompt,
        model: drawingModel,
        mode,
        aspectRatio,
        resolution,
      });
      if (!path) continue;
      saved++;
      useFusionStore.getState().updateTask(task.positionId, (t) => ({
        ...t,
        versions: t.versions.map((v, i) => (i === t.currentVersion ? { ...v, localPath: path } : v)),
      }));
      if (task.groupId) {
        await registerSlot(root || FALLBACK_ROOT, task.groupId, findRun(task.groupId)?.header, {
          positionId: task.positionId,
          positionLabel: task.positionLabel,
          setTitle: task.setTitle,
          taskId: task.taskId,
          status: 'success',
          fileName: fileNameOf(path),
          localPath: path,
        }).catch((e) => console.warn('[融合] 更新套图槽位失败:', e));
      }
    }
    message.success('已保存 ' + saved + ' 张到作品库');
  };

  const openHistory = async () => {
    if (!root) return void message.warning('请先选择项目');
    try {
      setHistory(await listHistory(root));
    } catch (e) {
      message.error('加载历史套图失败: ' + errorMessageText(e));
    }
  };

  const loadSet = async (entry: HistoryEntry) => {
    try {
      const set = await loadHistorySet(root, entry.fileName);
      useFusionStore.getState().setTasks(set.tasks);
      if (isMode(set.mode)) setMode(set.mode);
      if (set.sceneTheme) setSceneTheme(set.sceneTheme);
      if (set.quantity) setQuantity(set.quantity);
      if (set.aspectRatio) setAspectRatio(set.aspectRatio);
      if (set.resolution) setResolution(set.resolution);
      setControls(set.controls);
      setHistory(null);
      message.success('已加载 ' + set.tasks.length + ' 张历史图');
    } catch (e) {
      message.error('加载失败: ' + errorMessageText(e));
    }
  };

  const removeTask = (task: FusionTask) => {
    useFusionStore.getState().removeTask(task.positionId);
    message.success(REMOVED_TEXT);
  };

  const openMenu = (e: MouseEvent, task: FusionTask) => {
    const version = currentVersionOf(task);
    const record = resultRecord({
      id: task.positionId,
      savedPath: version?.localPath,
      folder: FUSION_FOLDER,
      fallbackName: labelledResultName(task.positionLabel || 'fusion', task.positionId),
      url: version?.url,
    });
    const own = [
      { key: 'fusion-preview', label: '预览', onClick: () => dialogs.setPreview(task) },
      { key: 'fusion-regenerate', label: '重新生成', onClick: () => void regenerate(task) },
      {
        key: 'fusion-edit',
        label: '编辑提示词',
        onClick: () => dialogs.edit(task, version?.prompt ?? task.prompt),
      },
      { key: 'fusion-metadata', label: '查看元数据', onClick: () => setMetadata(task) },
      { type: 'divider' as const, key: 'fusion-divider' },
    ];
    dialogs.openMenu(e, [
      ...own,
      ...resultMenuEntries({
        record,
        rootPath: root,
        shownUrl: shownUrl(task),
        sendToMaterial: downloadToMaterial,
        sendToWork: downloadToWork,
        onPreview: () => dialogs.setPreview(task),
        onEditPrompt: () => dialogs.edit(task, version?.prompt ?? task.prompt),
        onDelete: () => removeTask(task),
      }),
    ]);
  };

  // Images.
  const intake = (file: File) =>
    trackIntake(async () => normalizeToPersistableUrl(await fileToPngDataUrl(file), file, root, STAGING_KEY));
  const reset = () => {
    setProductImages([]);
    setBackgroundImages([]);
    setAnalysisResult('');
    setStructuredData(null);
    setSectionText('');
    setControls(defaultControlsForMode('reuse'));
    setMode('reuse');
    setSceneTheme('home');
    setQuantity('auto');
    setAspectRatio('1:1');
    setResolution('1k');
    setPrompt('');
    setLastError('');
    dialogs.clear();
    setMetadata(null);
    setHistory(null);
    useFusionStore.getState().clearTasks();
    pageReset({
      pageKeys: ['change-bg'],
      sessionPrefixes: ['productFusion:'],
      localKeys: ['amq_product_fusion_tasks'],
    });
    setGalleryKey((k) => k + 1);
    message.success('页面已重置');
  };
  // Gallery.
  const sendProduct = (url: string) =>
    sendIntoList({
      count: productImages.length,
      max: MAX_PRODUCTS,
      fullText: '商品图已达上限 8 张',
      addedText: '已添加到商品图',
      add: () => setProductImages((l) => [...l, url]),
    });
  const sendBackground = (url: string) =>
    sendIntoList({
      count: backgroundImages.length,
      max: MAX_BACKGROUNDS,
      fullText: '背景图已达上限 20 张',
      addedText: '已添加到背景图',
      add: () => setBackgroundImages((l) => [...l, url]),
    });
  const importResult = (url: string, path: string | undefined) => {
    const { localPath } = importedResult(root, url, path);
    const task: FusionTask = {
      positionId: galleryPositionId(),
      positionLabel: '图库导入',
      status: 'success',
      versions: [{ url, localPath, prompt: '' }],
      currentVersion: 0,
      prompt: '',
    };
    useFusionStore.getState().setTasks((l) => [...l, task]);
    message.success('已添加到生成结果区');
  };

  return {
    saveAllToWorks,
    openHistory,
    loadSet,
    removeTask,
    openMenu,
    intake,
    reset,
    sendProduct,
    sendBackground,
    importResult,
  };
}
