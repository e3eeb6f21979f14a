// The toasts a page test shows, recorded: the store's message handle writes the text of each toast into a
// list that is emptied before every test.
import { beforeEach } from 'vitest';
import { useStore } from '@core/session/store';

export function recordedToasts(): readonly string[] {
  const toasts: string[] = [];
  beforeEach(() => {
    toasts.length = 0;
    const record = (content: unknown) => void toasts.push(String((content as { content: string }).content));
    useStore.setState({
      messageApi: { success: record, warning: record, error: record, info: record } as never,
    });
  });
  return toasts;
}
