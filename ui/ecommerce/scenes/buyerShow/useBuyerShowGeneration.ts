// The buyer-show page's submissions: a batch of pictures submitted one after another, and one card
// submitted again (with its prompt or an edited one).
import { useState } from 'react';
import { errorMessageText } from '@core/service/errors';
import type { DrawingAsset } from '@kit/drawing';
import { pageMessage as message } from '@kit/taskList/pageMessage';
import { submitBuyerShowPicture } from './api';
import { MAX_IMAGE_COUNT, buildBuyerShowPrompt, buyerShowNegativePrompt } from './buyerShowPrompts';
import { buyerTaskId, buyerTaskTitle, useBuyerShowStore, type BuyerShowTask } from './buyerShowTasks';
import type { BuyerShowSettings } from './useBuyerShowResults';

export interface BuyerShowRequest extends BuyerShowSettings {
  generateCount: number;
  extraPrompt: string;
  analysisText: string;
  metadataOf: (prompt: string) => Record<string, string>;
}

export function useBuyerShowGeneration(request: BuyerShowRequest) {
  const { choices, aspectRatio, size, drawingModel, productImages, referenceImages, advancedOptions } =
    request;
  const { storeName, generateCount, extraPrompt, analysisText, metadataOf } = request;
  const [submitting, setSubmitting] = useState(false);
  const assets = (): DrawingAsset[] => [
    ...productImages.map((url, i) => ({
      id: 'buyer-product-' + i,
      url,
      name: '商品图' + (i + 1),
      type: 'product' as const,
    })),
    ...referenceImages.map((url, i) => ({
      id: 'buyer-ref-' + i,
      url,
      name: '参考图' + (i + 1),
      type: 'style' as const,
    })),
  ];

  /** Submits one entry; the entry is "running" with its task id or "failed" with the reason. */
  const submitOne = async (task: BuyerShowTask, text: string) => {
    const store = useBuyerShowStore.getState();
    store.updateTask(task.id, { status: 'queued', prompt: text, error: undefined, taskId: undefined });
    try {
      const taskId = await submitBuyerShowPicture({
        prompt: text,
        drawingModel,
        aspectRatio,
        size,
        assets: assets(),
        negativePrompt: buyerShowNegativePrompt(productImages.length, advancedOptions),
        storeName,
        metadata: metadataOf(text),
      });
      if (taskId === undefined) {
        store.updateTask(task.id, { status: 'failed', error: '任务提交失败，未返回任务ID' });
        return false;
      }
      useBuyerShowStore.getState().updateTask(task.id, { status: 'running', taskId });
      return true;
    } catch (e) {
      console.warn('[买家秀] 提交/生成失败:', e);
      useBuyerShowStore
        .getState()
        .updateTask(task.id, { status: 'failed', error: errorMessageText(e, '提交失败') });
      return false;
    }
  };

  const promptFor = (index: number, batchSize: number) =>
    buildBuyerShowPrompt(index, {
      choices,
      productCount: productImages.length,
      referenceCount: referenceImages.length,
      analysisText,
      extraPrompt,
      fidelity: advancedOptions,
      batchSize,
    });

  const generate = async () => {
    if (productImages.length === 0) return void message.warning('请先上传商品图');
    if (!drawingModel) return void message.warning('请先选择绘图模型');
    if (generateCount > MAX_IMAGE_COUNT)
      return void message.warning('单次最多生成 ' + MAX_IMAGE_COUNT + ' 张');
    const now = Date.now();
    const batch: BuyerShowTask[] = Array.from({ length: generateCount }, (_, i) => ({
      id: buyerTaskId(i, now),
      title: buyerTaskTitle(i, generateCount),
      prompt: promptFor(i, generateCount),
      status: 'queued',
    }));
    useBuyerShowStore.getState().setTasks(batch);
    setSubmitting(true);
    let submitted = 0;
    try {
      // One after the other: each submission has gone out before the next one starts.
      for (const task of batch) if (await submitOne(task, task.prompt)) submitted++;
    } finally {
      setSubmitting(false);
    }
    if (submitted === 0) message.error('所有任务均提交失败');
    else message.success('已提交 ' + submitted + ' 个绘图任务，结果到达后自动显示');
  };

  const regenerate = async (task: BuyerShowTask, text?: string) => {
    const ok = await submitOne(task, text ?? task.prompt);
    if (!ok)
      console.warn(
        '[买家秀] 重生成失败:',
        useBuyerShowStore.getState().tasks.find((t) => t.id === task.id)?.error,
      );
  };

  return { submitting, generate, regenerate };
}
