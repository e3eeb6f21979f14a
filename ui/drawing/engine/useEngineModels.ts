// The drawing engine's models: the drawing and language options of the catalogue, the starting choices
// (the address's model, nano-banana-2, the task type's model, the first), and the chosen model's
// capabilities (the administrators' list first), which decide the modes the page offers.
import { useEffect, useMemo } from 'react';
import { findModel, getModelOptions } from '@core/catalogue/models-config';
import { getModels } from '@core/service/api/admin';
import { DEFAULT_MODEL, keepMode } from './engineModel';
import type { EngineState } from './useEngineState';

export function modelValueOf(
  options: { value: string; _modelName?: string }[],
  key: string,
): string | undefined {
  return options.find((o) => o.value === key || o._modelName === key)?.value;
}

export function useEngineModels(
  st: EngineState,
  params: URLSearchParams,
  catalogue: unknown,
  taskTypeConfigs: any[],
) {
  const { selectedModel, setSelectedModel, languageModel, setLanguageModel, adminCaps, setAdminCaps } = st;
  const { setDrawingMode } = st;
  // eslint-disable-next-line react-hooks/exhaustive-deps -- recomputed when the catalogue reloads
  const drawingOptions = useMemo(() => getModelOptions('image', true), [catalogue]);
  // eslint-disable-next-line react-hooks/exhaustive-deps -- recomputed when the catalogue reloads
  const languageOptions = useMemo(() => getModelOptions('language'), [catalogue]);

  // Models: the page starts on nano-banana-2, else the drawing task type's model, else the first.
  useEffect(() => {
    if (drawingOptions.length === 0) return;
    const wanted = params.get('model');
    const fromQuery = wanted ? modelValueOf(drawingOptions, wanted) : undefined;
    if (fromQuery) {
      setSelectedModel(fromQuery);
      return;
    }
    if (modelValueOf(drawingOptions, selectedModel)) return;
    const tt = taskTypeConfigs.find((t: any) => t.task_id === 'drawing') as any;
    const llm = tt ? String(tt.llm_model_id ?? tt.llmModelId ?? '') : '';
    setSelectedModel(
      modelValueOf(drawingOptions, DEFAULT_MODEL) ??
        modelValueOf(drawingOptions, llm) ??
        drawingOptions[0].value,
    );
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [drawingOptions]);
  useEffect(() => {
    if (languageOptions.length === 0 || languageOptions.some((o) => o.value === languageModel)) return;
    const tt = taskTypeConfigs.find((t: any) => t.task_id === 'creative') as any;
    const llm = tt ? String(tt.llm_model_id ?? tt.llmModelId ?? '') : '';
    setLanguageModel(modelValueOf(languageOptions, llm) ?? languageOptions[0].value);
  }, [languageOptions, languageModel, taskTypeConfigs, setLanguageModel]);
  useEffect(() => {
    void getModels({ model_type: 'image' } as any)
      .then((reply: any) => {
        const map: Record<string, string[]> = {};
        for (const m of reply?.items ?? []) map[String(m.model_name)] = (m.capabilities ?? []).map(String);
        setAdminCaps(map);
      })
      .catch(() => undefined);
  }, [setAdminCaps]);

  const modelRecord = findModel(selectedModel);
  const modelName = String(modelRecord?.model_name ?? modelRecord?.modelName ?? selectedModel);
  const capabilities = useMemo(() => {
    const fromAdmin = adminCaps[modelName];
    if (fromAdmin && Object.keys(adminCaps).length > 0) return fromAdmin;
    return (modelRecord?.capabilities ?? []).map((c: any) =>
      String(typeof c === 'string' ? c : c?.capability),
    );
  }, [adminCaps, modelName, modelRecord]);
  useEffect(() => {
    setDrawingMode((m) => keepMode(m, capabilities));
  }, [capabilities, setDrawingMode]);

  return { drawingOptions, languageOptions, modelRecord, modelName, capabilities };
}
