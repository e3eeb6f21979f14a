// The try-on folder batch's run: the checks and the confirmation before it, the person step of a reference
// model without an analysis, one queued card per photo switched on (and a skipped one per photo switched
// off), the paced submissions with their record for a reload, the stop, and what the page says after it.
// A batch that a reload or a closed window cut is told at the next mount.
import { useEffect, useState } from 'react';
import { pageMessage as message } from '@kit/taskList/pageMessage';
import { errorMessageText } from '@core/service/errors';
import { describeModelPerson } from './api';
import {
  beginBatchRecord,
  cutBatchText,
  endBatchRecord,
  noteBatchBegun,
  noteBatchSubmitted,
  takeCutBatch,
} from './batchRecord';
import { useTryonSession } from './batchSession';
import { batchMessage, batchSummary, runFolderBatch, settleBatchTasks } from './folderBatch';
import { productAddress, type ScannedProduct } from './folderScan';
import { submitTryonPicture } from './tryonFlow';
import { FOLDER_BATCH_MAX, batchTaskId, placeholderModel } from './tryonPlan';
import { buildTryonPrompt, type TryonPromptContext } from './tryonPrompts';
import { useTryonStore, type TryonTask } from './tryonState';
import { sceneVariantLabel } from './tryonTexts';
import type { TryonCounts } from './useTryonCounts';
import type { TryonFolderScan } from './useTryonFolderScan';
import type { TryonPictures } from './useTryonPictures';
import type { SaveSettings, TryonSettings } from './useTryonSettings';

export function useTryonFolderBatch(
  page: TryonSettings,
  pictures: TryonPictures,
  folder: TryonFolderScan,
  counts: TryonCounts,
  save: SaveSettings,
) {
  const { st, set, drawingModel, languageModel } = page;
  const { models } = pictures;
  const { scanned, setSummary } = folder;
  const [confirmBatch, setConfirmBatch] = useState(false);

  // A batch that a reload (or a closed window) cut: what was submitted and saved, and what was not.
  useEffect(() => {
    if (useTryonSession.getState().running) return;
    const cut = takeCutBatch();
    if (!cut) return;
    const text = cutBatchText(cut);
    useTryonSession.getState().set({ cutNote: text });
    message.warning(text);
  }, []);

  const startBatch = () => {
    if (folder.scanning) return void message.warning('正在扫描文件夹，请稍候');
    if (counts.check) return void message.warning(counts.check);
    if (!drawingModel) return void message.warning('请选择绘图模型');
    if (useTryonSession.getState().running)
      return void message.warning('批量正在提交中，可点「停止」中止后续任务');
    if (scanned.length === 0) return void message.warning('请先选择包含商品图片的文件夹');
    if (scanned.length > FOLDER_BATCH_MAX)
      return void message.warning('超过单次上限 ' + FOLDER_BATCH_MAX + ' 张');
    if (counts.enabledItems.length === 0)
      return void message.warning('所有任务都已关闭，请勾选至少一个任务再提交');
    if (counts.balanceShort(counts.generateCost.total))
      return void counts.openBalance(counts.generateCost.total);
    setConfirmBatch(true);
  };

  const runBatch = async () => {
    setConfirmBatch(false);
    const sessionApi = useTryonSession.getState;
    // The confirmation taken twice (its start pressed again while the dialog closes) starts one batch.
    if (sessionApi().running) return;
    const items = scanned.map((item) => ({ item, on: sessionApi().enabled[item.name] !== false }));
    const enabled = items.filter((i) => i.on).map((i) => i.item);
    const disabled = items.filter((i) => !i.on).map((i) => i.item);
    sessionApi().set({ running: true, stopping: false, progress: null, cutNote: '' });
    setSummary('');
    // Person step: a reference model without an analysis has its description extracted first.
    if (st.modelSource === 'ai_reference' && !st.analysisText.trim() && models.length === 1) {
      sessionApi().set({
        progress: { done: 0, total: enabled.length, ok: 0, failed: 0, currentName: '', phase: 'dna' },
      });
      try {
        const text = await describeModelPerson(models[0].url, languageModel);
        set({ analysisText: text, prompt: text, promptEdited: true });
        message.success('模特 DNA 分析完成，开始批量提交');
      } catch (e) {
        sessionApi().set({ running: false, progress: null });
        return void message.error(errorMessageText(e) || '模特 DNA 分析失败，批量已中止');
      }
    }
    if (disabled.length > 0)
      message.info('已跳过 ' + disabled.length + ' 张关闭的任务（' + enabled.length + ' 张待提交）');
    const s = useTryonStore.getState();
    const ctx: TryonPromptContext = { state: s, productCount: scanned.length, folderMode: true };
    const model = s.modelSource !== 'none' && models[0] ? models[0] : placeholderModel();
    const now = Date.now();
    const base = {
      modelImage: model,
      mode: s.mode,
      modelIndex: 0,
      sceneIndex: 0,
      sceneCount: 1,
      sceneVariantLabel: sceneVariantLabel(s.productType, 0),
      batch: true,
    };
    const stored = (item: ScannedProduct) =>
      item.url && !item.url.startsWith('data:') ? item.url : undefined;
    const queued: TryonTask[] = enabled.map((item, k) => ({
      ...base,
      id: batchTaskId(k, now),
      title: item.name,
      status: 'queued',
      prompt: buildTryonPrompt(ctx, 0, 0, 1, k),
      productIndex: k,
      productName: item.name,
      productUrl: stored(item),
      batchEnabled: true,
    }));
    const skipped: TryonTask[] = disabled.map((item, k) => ({
      ...base,
      id: batchTaskId(enabled.length + k, now),
      title: item.name,
      status: 'failed',
      error: '已关闭，未提交',
      prompt: '',
      productIndex: -1,
      productName: item.name,
      productUrl: stored(item),
      batchEnabled: false,
    }));
    useTryonStore.getState().setTryonTasks([...queued, ...skipped]);
    beginBatchRecord(enabled.length);
    const pick = page.choice();
    const run = runFolderBatch({
      items: enabled,
      includeModelPixels: s.modelSource === 'uploaded',
      modelUrl: model.url || undefined,
      buildPrompt: (_item, k) => queued[k].prompt,
      productOf: (item) => productAddress(item),
      // The card turns running when its submission starts (one slice write fewer per photo).
      onProgress: (p) => sessionApi().set({ progress: { ...p, phase: 'submit' } }),
      submitOne: (_item, prompt, assets, k) => {
        noteBatchBegun();
        return submitTryonPicture(
          useTryonStore,
          queued[k],
          prompt,
          assets,
          pick,
          save.planFor(queued[k], prompt),
        );
      },
      onSubmitted: (item, _k, taskId) => noteBatchSubmitted(item.name, taskId),
    });
    sessionApi().set({ cancel: run.cancel });
    // A document that goes away (a reload, the window closed) cuts the batch: nothing more is submitted, and
    // its record and cards stay as they are for the next document, which says what was cut. (The web view
    // fails the page's requests as soon as the new load begins, while this document still runs.)
    let leaving = false;
    const onLeave = () => {
      leaving = true;
      run.cancel();
    };
    window.addEventListener('beforeunload', onLeave);
    window.addEventListener('pagehide', onLeave);
    const result = await run.promise.finally(() => {
      window.removeEventListener('beforeunload', onLeave);
      window.removeEventListener('pagehide', onLeave);
    });
    if (leaving) return;
    endBatchRecord();
    const ids = new Set(queued.map((t) => t.id));
    useTryonStore.getState().setTryonTasks((list) => {
      const mine = list.filter((t) => ids.has(t.id));
      const order = new Map(queued.map((t, k) => [t.id, k]));
      mine.sort((a, b) => order.get(a.id)! - order.get(b.id)!);
      const settled = new Map(settleBatchTasks(mine, result).map((t) => [t.id, t]));
      return list.map((t) => settled.get(t.id) ?? t);
    });
    sessionApi().set({ running: false, stopping: false, cancel: null });
    const note = batchMessage(result);
    message[note.kind](note.text);
    if (result.stoppedByBalance) counts.openBalance();
    setSummary(batchSummary(result, scanned.length));
  };

  const stopBatch = () => {
    const { cancel } = useTryonSession.getState();
    if (!cancel) return;
    cancel();
    useTryonSession.getState().set({ stopping: true });
    message.info('正在停止：当前这张提交完后不再提交后续任务');
  };

  return { startBatch, runBatch, stopBatch, confirmBatch, setConfirmBatch };
}

export type TryonFolderBatch = ReturnType<typeof useTryonFolderBatch>;
