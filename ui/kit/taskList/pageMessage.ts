// The result-list pages' messages: through the task runtime's toasts, so a page's messages and those of
// the tasks it waits for go the same way (the layout's message interface).
import { showToast } from '@core/tasks/taskToast';

export const pageMessage = {
  success: (content: string) => showToast('success', content),
  info: (content: string) => showToast('info', content),
  warning: (content: string) => showToast('warning', content),
  error: (content: string) => showToast('error', content),
};
