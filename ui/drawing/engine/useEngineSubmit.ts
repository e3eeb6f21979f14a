// The drawing engine's submissions: the prompt as sent (references by their address or number, the view
// switches), one request a batch size or one task a picture, the platform-rule check before it, and the
// creative polish of the prompt.
import type { App as AntApp } from 'antd';
import { validatePlatformRules } from '@core/service/platformRules';
import { checkForbiddenWords, optimizePrompt } from '@core/service/prompts';
import { mapSizeToSubmitFields } from '@kit/controls';
import {
  buildDrawingRequest,
  resolveAtReferences,
  resolveModelSize,
  resolveModelSizeWithFallback,
} from '@kit/drawing';
import type { StripReference } from './PromptAids';
import {
  batchTitle,
  entryId,
  entryTitle,
  parseBatchKey,
  prependEntries,
  requestFields,
  viewAddition,
  type DrawingEngineTask,
} from './engineModel';
import { makeReferencesSendable, releaseHold, submitBatchSizes, submitSingle } from './engineRun';
import type { EngineState } from './useEngineState';
import { errorMessageText } from '@core/service/errors';
import { rewritePrompt } from '../shared/rewritePrompt';

export interface SubmitInputs {
  references: StripReference[];
  modelRecord: any;
  natural: { width: number; height: number } | null;
  sizes: { width: number; height: number }[];
  imageCount: number;
  estimate: number;
  balance: number;
  outputLanguage: string;
  message: ReturnType<typeof AntApp.useApp>['message'];
}

export function useEngineSubmit(st: EngineState, inputs: SubmitInputs) {
  const { references, modelRecord, natural, sizes, imageCount, estimate, balance, outputLanguage, message } =
    inputs;
  const {
    prompt,
    setPrompt,
    creativeResult,
    setCreativeResult,
    viewEnabled,
    activeSwitches,
    selectedModel,
    drawingMode,
    showAdvanced,
    advancedParams,
    negativePrompt,
    outpaintSizes,
    batchMode,
    batchSizes,
    sizeValue,
    mask,
    counter,
    alive,
    setBusy,
    setBottomError,
    setGallery,
    setPreviewTaskId,
    setPendingSubmitValues,
    setReasons,
    setPolishing,
    languageModel,
  } = st;

  const finalPrompt = (refs: readonly StripReference[]): string => {
    // A creative polish is submitted as it came while the prompt still is that text; an edit wins.
    if (creativeResult && prompt === creativeResult) return creativeResult;
    // "@N" names the reference by its address when it is a hosted one; a picture that travels as its bytes
    // (a data URL) is named by its number only: it goes as a reference image, never into the prompt (nor
    // into the saved files' metadata, which keep the prompt).
    const { resolvedPrompt, errors } = resolveAtReferences(
      prompt,
      refs.map((r, i) => (/^https?:/i.test(r.url) ? r.url : '参考图' + (i + 1))),
    );
    if (errors.length > 0) message.warning('提示词引用解析警告：' + errors.join('；'));
    return resolvedPrompt + (viewEnabled ? viewAddition(activeSwitches) : '');
  };

  const submitNow = async () => {
    setBusy(true);
    setBottomError('');
    try {
      const refs = await makeReferencesSendable(references);
      const text = finalPrompt(refs);
      const first = refs[0]?.url;
      const modelKey = String(modelRecord?.model_name ?? selectedModel);
      const fields = requestFields({
        model: modelKey,
        mode: drawingMode,
        advancedOn: showAdvanced,
        advanced: advancedParams,
        negativePrompt,
        references: refs,
        margins: outpaintSizes,
      });
      const now = Date.now();
      if (batchMode && batchSizes.length > 1) {
        const requests = batchSizes.map((k) => {
          const p = parseBatchKey(k);
          const req = buildDrawingRequest(text, modelKey, p);
          return { ...req, prompt: text, model: modelKey, negative_prompt: negativePrompt, image_url: first };
        });
        const result = await submitBatchSizes(requests, 'drawing-engine-' + now);
        // Answered after the page was left: the page coming back lists its tasks from the ledger, and until
        // then the runtime saves what finishes.
        if (!alive.current) (result.taskIds ?? []).forEach(releaseHold);
        counter.current += 1;
        const entry: DrawingEngineTask = {
          id: 'batch-' + result.batchId + '-merged',
          title: batchTitle(requests.length),
          model: modelKey,
          mode: drawingMode,
          width: requests[0].width ?? 1024,
          height: requests[0].height ?? 1024,
          batchId: result.batchId,
          taskIds: result.taskIds ?? [],
          taskStatuses: {},
          status: 'running',
          images: [],
          pointsConsumed: estimate,
          createdAt: now,
          prompt: text,
          negativePrompt,
        };
        setGallery((list) => prependEntries(list, [entry]));
        setPreviewTaskId(entry.id);
        message.success('批量任务已提交，共 ' + requests.length + ' 个任务');
        return;
      }
      let size: { width: number; height: number };
      let extraSize: Record<string, unknown> = {};
      if (batchMode) {
        const p = parseBatchKey(batchSizes[0]);
        size = resolveModelSizeWithFallback(selectedModel, p);
        extraSize = mapSizeToSubmitFields(modelKey, p);
      } else {
        const s = resolveModelSize(selectedModel, sizeValue);
        size = { width: s.width ?? 1024, height: s.height ?? 1024 };
        extraSize = { aspect_ratio: sizeValue.ratio };
      }
      // A repaint works on the source as it is: the request, the mask and the picture have the source's size.
      if (drawingMode === 'inpaint' && natural) size = { width: natural.width, height: natural.height };
      const maskUrl =
        drawingMode === 'inpaint' ? (mask.current?.build(size.width, size.height) ?? undefined) : undefined;
      const { accepted, refused } = await submitSingle({
        mode: drawingMode,
        prompt: text,
        model: modelKey,
        width: size.width,
        height: size.height,
        count: imageCount,
        imageUrl: drawingMode === 'text2img' ? undefined : first,
        mask: maskUrl,
        fields: { ...fields, ...extraSize },
      });
      if (!alive.current) accepted.forEach(({ result }) => releaseHold(result.taskId));
      counter.current += 1;
      const n = counter.current;
      const entries: DrawingEngineTask[] = accepted.map(({ index, result }) => ({
        id: entryId(now),
        title: entryTitle(n, index + 1, imageCount),
        model: modelKey,
        mode: drawingMode,
        width: size.width,
        height: size.height,
        taskId: result.taskId,
        status: 'pending',
        images: [],
        pointsConsumed: result.pointsConsumed,
        createdAt: now,
        prompt: text,
        negativePrompt,
      }));
      if (entries.length > 0) {
        setGallery((list) => prependEntries(list, entries));
        setPreviewTaskId(entries[0].id);
        message.success('任务已提交');
      }
      if (refused.length > 0) {
        const text = errorMessageText(refused[0], '提交失败', { detail: 'text', strings: false });
        message.error(text);
        setBottomError(text);
      }
    } catch (e) {
      const text = errorMessageText(e, '提交失败', { detail: 'text', strings: false });
      message.error(text);
      setBottomError(text);
    } finally {
      setBusy(false);
    }
  };

  const submit = async () => {
    if (!prompt.trim()) {
      message.warning('请输入提示词');
      return;
    }
    if (balance < estimate) {
      message.warning('翎币不足：需要 ' + estimate + ' 翎币，当前余额 ' + balance);
      return;
    }
    const words = checkForbiddenWords(prompt).violations;
    if (words.length > 0) message.warning('提示词包含违规词：' + words.join('、') + '，请确认是否继续提交');
    try {
      const s = sizes[0];
      const check = await validatePlatformRules({
        width: s.width,
        height: s.height,
        rule_type: 'main_image',
      });
      if (check.reasons.length > 0) {
        setPendingSubmitValues(true);
        setReasons(check.reasons);
        return;
      }
    } catch (e) {
      console.warn('[DrawingEngine] 平台规则校验失败，直接提交:', e);
    }
    await submitNow();
  };

  const creativePolish = async () => {
    if (!prompt.trim()) {
      message.warning('请先输入提示词');
      return;
    }
    await rewritePrompt({
      message,
      setBusy: setPolishing,
      ask: async () => {
        const reply: any = await optimizePrompt({
          prompt,
          output_language: outputLanguage,
          model: languageModel,
        } as any);
        return reply?.success && reply.optimized_prompt ? reply.optimized_prompt : '';
      },
      apply: (text) => {
        setPrompt(text);
        setCreativeResult(text);
      },
      doneText: '创意润饰完成',
      empty: { kind: 'error', text: '创意润饰失败' },
      failText: '创意润饰失败',
    });
  };

  return { submitNow, submit, creativePolish };
}
