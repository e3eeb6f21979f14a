// Capability tests for one model over the store's capability matrix (exact tags, no alias normalisation).
import { useMemo } from 'react';
import {
  checkModelCapabilities,
  modelSupports,
  type CapabilityMatrix,
  type ModelConfig,
} from './models-config';
import { useStore } from '@core/session/store';

/**
 * The matrix key of the selected drawing model. The selection is a model's id as text (or, after a system
 * initialisation without such a model, a model name); the matrix is keyed by model name, so an id is
 * looked up in the store's model lists.
 */
export function selectedModelKey(
  selected: string,
  matrix: CapabilityMatrix,
  lists: ReadonlyArray<readonly ModelConfig[]>,
): string {
  if (!selected || Array.isArray(matrix[selected])) return selected;
  for (const list of lists) {
    const rec = list.find((m) => String(m.id) === selected);
    const name = rec ? (rec.model_name ?? rec.modelName) : undefined;
    if (name) return String(name);
  }
  return selected;
}

export function useModelCapabilities(modelName?: string) {
  const selected = useStore((s) => s.selectedDrawingModel);
  const matrix = useStore((s) => s.capabilityMatrix);
  const modelConfigs = useStore((s) => s.modelConfigs);
  const systemModelConfigs = useStore((s) => s.systemModelConfigs);
  const key = modelName ?? selectedModelKey(selected, matrix, [modelConfigs, systemModelConfigs]);
  return useMemo(() => {
    const capabilities = Array.isArray(matrix[key]) ? matrix[key] : [];
    const check = (tag: string) => modelSupports(matrix, key, tag);
    return {
      modelName: key,
      checkCapability: check,
      checkCapabilities: (tags: string[]) => checkModelCapabilities(matrix, key, tags),
      getCapabilities: () => capabilities,
      capabilities,
      supports: check,
      supportsText2img: check('text2img'),
      supportsImg2img: check('img2img'),
      supportsInpainting: check('inpainting'),
      supportsOutpainting: check('outpainting'),
      supportsControlNet: check('controlnet'),
      supportsUpscale: check('upscale'),
      supportsVary: check('vary'),
      supportsRemoveBg: check('removebg'),
      supportsVideo: check('text2video') || check('img2video'),
    };
  }, [key, matrix]);
}
