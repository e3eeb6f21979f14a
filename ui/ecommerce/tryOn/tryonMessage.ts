// The try-on page's messages: through the task runtime's toasts, so the page's messages and those of the
// tasks it waits for go the same way.
import { showToast } from '@core/tasks/taskToast';

export const pageMessage = {
  success: (content: string) => showToast('success', content),
  info: (content: string) => showToast('info', content),
  warning: (content: string) => showToast('warning', content),
  error: (content: string) => showToast('error', content),
};
