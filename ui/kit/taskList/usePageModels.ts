// The model choices of a result-list page: the analysis and drawing models of the catalogue (the first one
// chosen while the current choice is not offered), the pixels of the chosen drawing size and the price of
// one analysis.
import { useEffect, useMemo } from 'react';
import { useCostEstimate } from '@core/catalogue/costEstimator';
import { getModelOptions, getModelsByCapability, type ModelOption } from '@core/catalogue/models-config';
import { useStore } from '@core/session/store';
import { resolveModelSizeWithFallback } from '@kit/drawing';

/** The price of a run as its button says it. */
export const costLabel = (total: number) => (total > 0 ? total + ' 翎币' : '? 翎币');

/** The catalogue's models for the page; `drawingFilter` leaves out drawing models the page cannot use. */
export function usePageModels(drawingFilter?: (option: ModelOption) => boolean) {
  const catalogueVersion = useStore((s) => s.modelConfigVersion);
  const languageModel = useStore((s) => s.selectedLanguageModel);
  const drawingModel = useStore((s) => s.selectedDrawingModel);
  const setLanguageModel = useStore((s) => s.setSelectedLanguageModel);
  const setDrawingModel = useStore((s) => s.setSelectedDrawingModel);
  const languageOptions = useMemo(
    () => getModelsByCapability('image_analysis'),
    [catalogueVersion], // eslint-disable-line react-hooks/exhaustive-deps
  );
  const drawingOptions = useMemo(
    () => (drawingFilter ? getModelOptions('image').filter(drawingFilter) : getModelOptions('image')),
    [catalogueVersion], // eslint-disable-line react-hooks/exhaustive-deps
  );
  useEffect(() => {
    if (languageOptions.length > 0 && !languageOptions.some((o) => o.value === languageModel))
      setLanguageModel(languageOptions[0].value);
  }, [languageOptions, languageModel, setLanguageModel]);
  useEffect(() => {
    if (drawingOptions.length > 0 && !drawingOptions.some((o) => o.value === drawingModel))
      setDrawingModel(drawingOptions[0].value);
  }, [drawingOptions, drawingModel, setDrawingModel]);
  return { languageModel, drawingModel, setLanguageModel, setDrawingModel, languageOptions, drawingOptions };
}

/** The pixels of a drawing size (1024 × 1024 when the model's sizes do not resolve it). */
export function useDrawingPixels(model: string, ratio: string, resolution: string) {
  return useMemo(() => {
    try {
      return resolveModelSizeWithFallback(model, { ratio, resolution });
    } catch {
      return { width: 1024, height: 1024 };
    }
  }, [model, ratio, resolution]);
}

/** The price of one analysis of the page's pictures with the chosen language model. */
export function useAnalysisCost(languageModel: string) {
  return useCostEstimate('image_analysis', {
    llmModelIdOverride: languageModel || undefined,
    count: 1,
    width: 1024,
    height: 1024,
  });
}
