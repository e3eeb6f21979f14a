// The drawing engine's controller: the page state, the models, the size and cost of what is asked, the
// task list and the submissions, and the page's own actions (save an edit, the reset, references added from
// results and the gallery, the "@" mention list, results sent to the works or the materials).
import { App as AntApp } from 'antd';
import { useSearchParams } from 'react-router-dom';
import { resolveModelId } from '@core/catalogue/costEstimator';
import { useReferenceImageStore, useStore } from '@core/session/store';
import { saveGalleryFile } from '@core/shop/projectFs';
import { pageReset } from '@core/shop/usePageMemory';
import { resolveModelSizeWithFallback } from '@kit/drawing';
import { downloadFile, saveToMaterial, saveToWork } from '@media/fileSystem';
import { DEFAULT_ENHANCE_CONFIG } from '@drawing/vocab';
import { opensMentionList } from '../allPower/allPowerModel';
import type { StripReference } from './PromptAids';
import {
  DEFAULT_ADVANCED,
  DEFAULT_BATCH_SIZE,
  DEFAULT_MARGINS,
  DEFAULT_MODEL,
  EDIT_IMAGE_KEY,
  GALLERY_DIR,
  MASK_IMAGE_KEY,
  PAGE_KEY,
  POST_PROCESS_IMAGE_KEY,
  availableModes,
  parseBatchKey,
  unknownModelEstimate,
} from './engineModel';
import { modelValueOf, useEngineModels } from './useEngineModels';
import { useEngineState } from './useEngineState';
import { useEngineSubmit } from './useEngineSubmit';
import { useEngineTasks } from './useEngineTasks';
import { useNaturalSize } from './useNaturalSize';
import { editedFileName } from '@core/shop/fileNames';

/** A reference added from the gallery or a result. */
const newReference = (url: string, type: string): StripReference => ({
  id: 'ref-' + Date.now(),
  url,
  type,
  weight: 1,
  rawMatch: '![ref](' + url + ')',
});

export function useDrawingEngine() {
  const { message } = AntApp.useApp();
  const [params] = useSearchParams();
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  const shopName = useStore((s) => s.currentProject?.name ?? '');
  const balance = useStore((s) => s.pointsBalance);
  const outputLanguage = useStore((s) => s.outputLanguage);
  const catalogue = useStore((s) => s.modelConfigs);
  const taskTypeConfigs = useStore((s) => s.taskTypeConfigs);
  const references = useReferenceImageStore((s) => s.currentReferences) as unknown as StripReference[];
  const setReferences = useReferenceImageStore((s) => s.setCurrentReferences) as unknown as (
    l: StripReference[],
  ) => void;

  const st = useEngineState(params.get('prompt') ?? '');
  const { drawingOptions, languageOptions, modelRecord, modelName, capabilities } = useEngineModels(
    st,
    params,
    catalogue,
    taskTypeConfigs,
  );

  const firstRef = references[0]?.url;
  const natural = useNaturalSize(firstRef);

  const single = resolveModelSizeWithFallback(st.selectedModel, st.sizeValue, natural);
  const sizes = st.batchMode
    ? st.batchSizes.map((k) => {
        const p = parseBatchKey(k);
        const s = resolveModelSizeWithFallback(st.selectedModel, p);
        return { ...p, ...s };
      })
    : [{ ...st.sizeValue, ...single }];
  const imageCount = st.advancedParams.quantity;
  const estimate = sizes.reduce((sum, s) => {
    if (!modelRecord) return sum + unknownModelEstimate(s.width, s.height, imageCount, st.drawingMode);
    return (
      sum +
      (useStore
        .getState()
        .calculateEstimatedPoints(
          st.drawingMode === 'text2img' ? 'drawing' : st.drawingMode,
          resolveModelId(st.selectedModel),
          s.width,
          s.height,
          s.resolution,
          undefined,
          imageCount,
        ) || 0)
    );
  }, 0);

  useEngineTasks(st, root, message);
  const { submitNow, submit, creativePolish } = useEngineSubmit(st, {
    references,
    modelRecord,
    natural,
    sizes,
    imageCount,
    estimate,
    balance,
    outputLanguage,
    message,
  });

  const saveEdit = async () => {
    if (!st.editImage) return;
    const target = root || '~/AmbermoorTower/assets/works';
    try {
      const bytes = await downloadFile(st.editImage, true);
      const name = editedFileName(st.editImage);
      const path = await saveGalleryFile(target, GALLERY_DIR, name, bytes);
      message.success('已保存: ' + path);
    } catch (e) {
      message.error('保存失败: ' + ((e as Error)?.message ?? ''));
    }
  };

  const reset = () => {
    pageReset({
      pageKeys: [PAGE_KEY],
      sessionKeys: [EDIT_IMAGE_KEY, POST_PROCESS_IMAGE_KEY, MASK_IMAGE_KEY],
    });
    st.setPrompt('');
    st.setNegativePrompt('');
    st.setDrawingMode('text2img');
    st.setSelectedModel(modelValueOf(drawingOptions, DEFAULT_MODEL) ?? DEFAULT_MODEL);
    st.setSizeValue({ ratio: '1:1', resolution: '2K' });
    st.setBatchSizes([DEFAULT_BATCH_SIZE]);
    st.setBatchMode(false);
    st.setActiveSwitches([]);
    st.setViewEnabled(false);
    st.setEnhanceConfig({
      ...DEFAULT_ENHANCE_CONFIG,
      outputFormat: 'main_plus_negative',
      negativePromptMode: 'auto',
    });
    st.setCreativeResult('');
    st.setBrushSize(30);
    st.setOutpaintSizes({ ...DEFAULT_MARGINS });
    st.setAdvancedParams({ ...DEFAULT_ADVANCED });
    st.setShowAdvanced(false);
    st.setGallery([]);
    st.setPreviewTaskId(null);
    st.setEditImageState('');
    st.setPostImageState('');
    setReferences([]);
    st.mask.current?.clear();
  };

  const addRef = (url: string, type: string) =>
    setReferences([
      ...(useReferenceImageStore.getState().currentReferences as unknown as StripReference[]),
      newReference(url, type),
    ]);

  const { lastPromptRef } = st;
  const onPrompt = (value: string, caret: number) => {
    const before = lastPromptRef.current;
    lastPromptRef.current = value;
    st.setPrompt(value);
    if (st.mention !== null && value[st.mention] !== '@') st.setMention(null);
    if (opensMentionList(before, value, caret, references.length)) st.setMention(caret - 1);
  };

  const preview = st.gallery.find((e) => e.id === st.previewTaskId) ?? st.gallery[0];
  const modes = availableModes(capabilities);
  const submitLabel =
    st.batchMode && st.batchSizes.length > 1
      ? '批量生成 (' + st.batchSizes.length + ') - 预估 ' + estimate + ' 翎币'
      : '🚀 提交绘图 (' + estimate + '翎币)';

  /** Sends the previewed pictures into a category of the works or the materials library. */
  const sendTo = (save: typeof saveToMaterial, library: string) => async (category: string) => {
    if (!root) return message.warning('请先选择店铺');
    try {
      for (const url of preview?.images ?? []) await save(root, url, category);
      message.success('已发送到' + library + ' - ' + category);
    } catch {
      message.error('发送失败');
    }
  };
  const sendToWorks = sendTo(saveToWork, '作品库');
  const sendToMaterials = sendTo(saveToMaterial, '素材库');

  return {
    ...st,
    message,
    root,
    shopName,
    balance,
    references,
    setReferences,
    drawingOptions,
    languageOptions,
    modelName,
    firstRef,
    single,
    imageCount,
    estimate,
    submitNow,
    submit,
    creativePolish,
    saveEdit,
    reset,
    addRef,
    onPrompt,
    preview,
    modes,
    submitLabel,
    sendToWorks,
    sendToMaterials,
  };
}

export type EngineController = ReturnType<typeof useDrawingEngine>;
