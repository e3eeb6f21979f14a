// The answers of the product-video page's language tasks, read from the storyboard fixtures by the task's
// `params.analysisKind` (and type): intact by default, another fixture where a test names one in the
// setting `storyboardFixtures` ({analysisKind: file name}).
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const FOLDER = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'fixtures', 'storyboard');

export const DEFAULT_STORYBOARD_FIXTURES = {
  image_to_video_merged_analysis: 'merged-intact.txt',
  shot_list: 'clone-intact.txt',
  storyboard_review_text_only: 'review-intact.txt',
  storyboard_optimize_text_only: 'optimize-intact.txt',
};

/** The fixture answer of a task, or undefined when its kind has none. */
export function storyboardAnswer(state, taskType, params) {
  const kind = String(params?.params?.analysisKind ?? '');
  if (!kind) return undefined;
  if (kind === 'shot_list' && taskType !== 'video_clone_analysis') return undefined;
  const name = state.settings?.storyboardFixtures?.[kind] ?? DEFAULT_STORYBOARD_FIXTURES[kind];
  if (!name || /[\\/]/.test(name)) return undefined;
  try {
    return readFileSync(join(FOLDER, name), 'utf8');
  } catch {
    return undefined;
  }
}
