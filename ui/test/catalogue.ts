// A small model catalogue for page hooks that read their lists from it: two drawing models and one analysis model.
import type { ModelConfig } from '@core/catalogue/models-config';

export const SMALL_CATALOGUE = [
  { id: 1001, model_name: 'draw-a', model_type: 'drawing', sort_order: 1 },
  { id: 1002, model_name: 'draw-b', model_type: 'drawing', sort_order: 2 },
  { id: 2001, model_name: 'look', model_type: 'language', capabilities: ['image_analysis'], sort_order: 1 },
] as Partial<ModelConfig>[] as ModelConfig[];
