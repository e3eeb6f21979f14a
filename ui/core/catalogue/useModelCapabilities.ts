// Capability tests for one model over the store's capability matrix (exact tags, no alias normalisation).
import { useMemo } from 'react';
import { checkModelCapabilities, modelSupports } from './models-config';
import { useStore } from '@core/session/store';

export function useModelCapabilities(modelName?: string) {
  const selected = useStore((s) => s.selectedDrawingModel);
  const matrix = useStore((s) => s.capabilityMatrix);
  const key = modelName ?? selected;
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
