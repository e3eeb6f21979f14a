// What the try-on page asks of the task records: whether a task's result is saved.
import type { RunningTask } from '@core/tasks/runningTask';

export function isResultSaved(task: RunningTask | undefined): boolean {
  const data = task?.resultData;
  return (
    !!task &&
    (task.saveState === 'saved' ||
      (!!data && (data.saved === true || (Array.isArray(data.savedPaths) && data.savedPaths.length > 0))))
  );
}
