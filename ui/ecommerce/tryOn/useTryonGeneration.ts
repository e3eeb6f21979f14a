// The try-on run: the checks before it, one queued card per planned picture submitted one after another
// (a folder batch starts its own run instead), and one card submitted again with its prompt or an edited
// one (a browser batch photo read again from its file).
import { useState } from 'react';
import { pageMessage as message } from '@kit/taskList/pageMessage';
import { productAddress } from './folderScan';
import { submitTryonPicture } from './tryonFlow';
import { planTryonTasks, tryonAssets } from './tryonPlan';
import { buildTryonPrompt, type TryonPromptContext } from './tryonPrompts';
import { useTryonStore, type TryonState, type TryonTask } from './tryonState';
import { isBalanceRefusal, type TryonCounts } from './useTryonCounts';
import type { TryonFolderBatch } from './useTryonFolderBatch';
import type { TryonFolderScan } from './useTryonFolderScan';
import type { TryonPictures } from './useTryonPictures';
import type { SaveSettings, TryonSettings } from './useTryonSettings';

export function useTryonGeneration(
  page: TryonSettings,
  pictures: TryonPictures,
  folder: TryonFolderScan,
  counts: TryonCounts,
  save: SaveSettings,
  batch: TryonFolderBatch,
) {
  const { st, set, folderOn, drawingModel } = page;
  const { products, models } = pictures;
  const [submitting, setSubmitting] = useState(false);

  const promptContext = (s: TryonState = useTryonStore.getState()): TryonPromptContext => ({
    state: s,
    productCount: folderOn ? folder.scanned.length : products.length,
    folderMode: folderOn,
  });

  const generate = async () => {
    if (folderOn) return void batch.startBatch();
    if (products.length === 0) return void message.warning('请先上传商品图');
    if (st.modelSource === 'uploaded' && models.length === 0)
      return void message.warning(
        '已选择『使用模特图』，请先上传至少一张模特图；或切换到『不提供（AI 自动生成）』',
      );
    if (st.modelSource === 'ai_reference' && models.length === 0)
      return void message.warning('参考模特需要先上传至少一张模特图，用于图片分析提取人物特征');
    if (st.modelSource === 'ai_reference' && !st.analysisText.trim())
      return void message.warning('参考模特需要先点击图片分析，生成时只使用分析出的模特特征，不上传模特图');
    if (counts.check) return void message.warning(counts.check);
    if (!drawingModel) return void message.warning('请选择绘图模型');
    if (counts.balanceShort(counts.generateCost.total))
      return void counts.openBalance(counts.generateCost.total);
    const s = useTryonStore.getState();
    const tasks = planTryonTasks({
      state: s,
      products,
      models,
      promptOf: (m, sc, n, p) => buildTryonPrompt(promptContext(s), m, sc, n, p),
    });
    useTryonStore.getState().setTryonTasks(tasks);
    setSubmitting(true);
    set({ generating: true });
    let submitted = 0;
    const pick = page.choice();
    try {
      for (const task of tasks) {
        const answer = await submitTryonPicture(
          useTryonStore,
          task,
          task.prompt,
          tryonAssets(task, s, products, models),
          pick,
          save.planFor(task, task.prompt),
        );
        if (answer.taskId !== undefined) submitted++;
        else {
          const error = answer.error;
          useTryonStore
            .getState()
            .updateTryonTask(task.id, { status: 'failed', error: error || '任务提交失败' });
          if (error && isBalanceRefusal(error)) counts.openBalance();
        }
      }
    } finally {
      setSubmitting(false);
      set({ generating: false });
    }
    if (submitted === 0) message.error('所有任务均提交失败');
    else message.success('已提交 ' + submitted + ' 个绘图任务，结果到达后自动显示');
  };

  const regenerate = async (task: TryonTask, text?: string) => {
    if (!drawingModel) return void message.warning('请选择绘图模型');
    if (!task.batch && products.length === 0) return void message.warning('请先上传商品图');
    if (st.modelSource === 'uploaded' && models.length === 0 && !task.modelImage?.url)
      return void message.warning('复用模特需要至少一张模特图');
    if (st.modelSource === 'ai_reference' && !st.analysisText.trim())
      return void message.warning('参考模特需要先点击图片分析，重生成时只使用分析出的模特特征，不上传模特图');
    const s = useTryonStore.getState();
    const prompt =
      text ||
      task.prompt ||
      buildTryonPrompt(
        promptContext(s),
        task.modelIndex,
        task.sceneIndex,
        task.sceneCount,
        task.productIndex >= 0 ? task.productIndex : undefined,
      );
    let assets = tryonAssets(task, s, products, models);
    let release: (() => void) | undefined;
    if (task.batch && !task.productUrl) {
      // A browser batch photo is kept as its file by the scan: read it again for this submission.
      const item = folder.scan?.images.find((i) => i.name === task.productName);
      if (!item) return void message.warning('请先选择包含商品图片的文件夹');
      const read = productAddress(item);
      release = read.release;
      assets = [{ url: read.url, type: 'product' }, ...assets];
    }
    let answer;
    try {
      answer = await submitTryonPicture(
        useTryonStore,
        task,
        prompt,
        assets,
        page.choice(),
        save.planFor(task, prompt),
      );
    } finally {
      release?.();
    }
    if (answer.taskId === undefined) {
      const error = answer.error || '生成失败';
      useTryonStore.getState().updateTryonTask(task.id, { status: 'failed', error });
      message.error(error);
      if (isBalanceRefusal(error)) counts.openBalance();
    }
  };

  /** The prompt editor's confirmation: the card keeps the edited prompt and is drawn again with it. */
  const regenerateEdited = (task: TryonTask, text: string) => {
    useTryonStore.getState().updateTryonTask(task.id, { prompt: text });
    void regenerate({ ...task, prompt: text }, text);
  };

  return { submitting, generate, regenerate, regenerateEdited };
}
