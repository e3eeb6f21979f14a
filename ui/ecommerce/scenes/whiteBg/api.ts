// The white-background page's service calls: one source picture submitted as a white-background task
// whose result the runtime saves into the materials folder when the page is not there (left, or reloaded).
import { WHITE_BG_MATERIAL } from '@kit/tools/whiteBg/whiteBgModel';
import { submitWhiteBg } from '@kit/tools/whiteBg/whiteBgSubmit';
import type { WhiteBgTask } from './whiteBgTasks';

export async function submitSource(task: WhiteBgTask, prompt: string) {
  const { taskId } = await submitWhiteBg(
    { url: task.sourceUrl, name: task.sourceName || 'image.png' },
    prompt,
    {
      kind: 'material',
      page: '/ecommerce/white-background',
      folder: WHITE_BG_MATERIAL,
    },
  );
  return taskId;
}
