// What a main-image studio run of four pictures (two styles, each at 16:9 and 1:1) must have saved, as both
// end-to-end suites read it back: one picture per paid task, the studio's model by its catalogue name, the
// font settings on and no negative prompt.
import { expect } from 'vitest';
import type { PngMetadata } from '@media/fileSystem/pngText';

/**
 * Checks the metadata of the saved pictures against the paid `tasks`; `drawingModel` is the catalogue id the
 * studio's selector held, `models` the stand-in's catalogue.
 */
export function expectMainImageSet(
  saved: PngMetadata[],
  tasks: Array<{ prompt: string }>,
  models: Array<{ id: unknown; model_name: string }>,
  drawingModel: unknown,
): void {
  expect(saved.map((m) => m.size).sort()).toEqual(['1024x1024', '1024x1024', '1024x576', '1024x576']);
  expect(saved.map((m) => m.prompt).sort()).toEqual(tasks.map((t) => t.prompt).sort());
  // The selector holds the catalogue id; the pictures name the model by its catalogue model name.
  const modelName = models.find((r) => String(r.id) === String(drawingModel))!.model_name;
  for (const m of saved) {
    expect(m.prompt).toMatch(/【(高级艺术|强 CTR)】目标：/);
    expect(m.model).toBe(modelName);
    expect(JSON.parse(String(m.font_config)).enabled).toBe(true);
    expect(m.negative_prompt).toBeUndefined();
  }
}
