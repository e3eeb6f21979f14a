// The super detail page's models and prices: the analysis and drawing lists, the locks of its two function
// entries, the configured defaults of a form without a model, the drawing size from the first picture, and
// the analysis and set prices.
import { useEffect, useMemo, useState } from 'react';
import { getModelOptions, getModelsByCapability } from '@core/catalogue/models-config';
import { formatCost, useCostEstimate } from '@core/catalogue/costEstimator';
import { localStore } from '@core/session/storage';
import { useStore } from '@core/session/store';
import { findCatalogueRecord } from '@kit/controls';
import { loadImageSize } from '@kit/drawing/submitDrawing';
import { resolveModelSizeWithFallback } from '@kit/drawing/sizes';
import type { SuperDetailParams } from './params';

export function useDetailModels(formState: SuperDetailParams, sizeSource: string) {
  const functionEntries = useStore((s) => s.functionEntries);
  const taskTypeConfigs = useStore((s) => s.taskTypeConfigs);
  const catalogueVersion = useStore((s) => s.modelConfigVersion);
  const [measured, setMeasured] = useState<{ src: string; size: { width: number; height: number } | null }>({
    src: '',
    size: null,
  });

  // Read again when the catalogue loads or changes: a page shown before the catalogue arrives gets its lists
  // (and its default drawing model) then.
  // eslint-disable-next-line react-hooks/exhaustive-deps -- the lists are read from the catalogue
  const llmOptions = useMemo(() => getModelsByCapability('image_analysis'), [catalogueVersion]);
  // eslint-disable-next-line react-hooks/exhaustive-deps -- the lists are read from the catalogue
  const drawOptions = useMemo(() => getModelOptions('image'), [catalogueVersion]);
  const locked = (key: string) =>
    (functionEntries ?? []).some((e) => e?.entry_key === key && e.allow_user_select === false);
  const drawingLocked = locked('detail_page_generate');
  const analysisLocked = locked('detail_page_analyze');
  // A form without a model takes the task type's configured model, else the first of the list.
  const configured = (task: string) => {
    const id = (taskTypeConfigs ?? []).find((t: any) => t?.task_id === task)?.llm_model_id;
    return id === undefined || id === null ? '' : String(id);
  };
  const defaultDrawing =
    drawOptions.find((o) => o.value === configured('detail_page_generate'))?.value ??
    drawOptions[0]?.value ??
    '';
  const defaultAnalysis =
    llmOptions.find((o) => o.value === configured('detail_page_analyze'))?.value ??
    llmOptions[0]?.value ??
    '';
  const form: SuperDetailParams = {
    ...formState,
    drawingModel: formState.drawingModel || defaultDrawing,
    languageModel: formState.languageModel || defaultAnalysis,
  };
  useEffect(() => {
    if (!formState.drawingModel && defaultDrawing)
      localStore.set('amq_selected_drawing_model', defaultDrawing);
  }, [formState.drawingModel, defaultDrawing]);

  // The drawing size follows the first product picture (else the brand picture).
  useEffect(() => {
    let alive = true;
    if (sizeSource)
      void loadImageSize(sizeSource).then((size) => alive && setMeasured({ src: sizeSource, size }));
    return () => {
      alive = false;
    };
  }, [sizeSource]);
  const natural = measured.src === sizeSource ? measured.size : null;
  const modelId = (value: string) => {
    const r = value ? findCatalogueRecord(value) : undefined;
    return r ? String(r.id) : value;
  };
  const pixel = useMemo(() => {
    try {
      return resolveModelSizeWithFallback(
        form.drawingModel,
        { ratio: form.ratio, resolution: form.resolution },
        natural,
      );
    } catch {
      return { width: 1024, height: 1024 };
    }
  }, [form.drawingModel, form.ratio, form.resolution, natural]);
  const analysisCost = useCostEstimate('detail_page_analyze', {
    llmModelIdOverride: modelId(form.languageModel),
  });
  const generateCost = useCostEstimate('detail_page_generate', {
    drawingModelId: modelId(form.drawingModel),
    count: form.structure.length,
    width: pixel.width || 1024,
    height: pixel.height || 1024,
    resolution: form.resolution,
  });

  return {
    form,
    llmOptions,
    drawOptions,
    drawingLocked,
    analysisLocked,
    analysisCost: formatCost(analysisCost.total, analysisCost.error, analysisCost.free),
    // The service bills each page when it is drawn: the figure before a run is an estimate.
    generateCost:
      (generateCost.total > 0 && !generateCost.error ? '预计 ' : '') +
      formatCost(generateCost.total, generateCost.error, generateCost.free),
  };
}
