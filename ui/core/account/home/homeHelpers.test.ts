import { describe, expect, it } from 'vitest';
import type { ModelConfig } from '@core/catalogue/models-config';
import { publicModels, taskPoints } from './Home';

describe('home page helpers', () => {
  it('shows what a task cost, 0 without either field', () => {
    expect([
      taskPoints({ pointsConsumed: 12, costPoints: 3 }),
      taskPoints({ costPoints: 3 }),
      taskPoints({}),
    ]).toEqual([12, 3, 0]);
  });

  it('keeps only public models for the re-initialisation', () => {
    const models = [
      { model_name: 'a' },
      { model_name: 'b', visibility_mode: 'public' },
      { model_name: 'c', visibility_mode: 'private' },
    ] as unknown as ModelConfig[];
    expect(publicModels(models).map((m) => m.model_name)).toEqual(['a', 'b']);
  });
});
