// The service's preset categories that the shop dialogs offer. The shop list's route starts the request
// with the page's module, so the list does not wait for its own first render to ask.
import { getPresetCategories } from '@core/service/api/presets';
import type { Option } from './ShopDialogs';

let ahead: Promise<Option[]> | null = null;

const asOptions = async (): Promise<Option[]> =>
  (await getPresetCategories()).map((c) => {
    const text = c.name || c.code || String(c.id);
    return { label: text, value: text };
  });

/** Starts the request ahead of the page; the page's first mount takes its answer. */
export function startShopCategories(): void {
  if (ahead) return;
  ahead = asOptions();
  ahead.catch(() => undefined); // a failure is the taker's to handle, or nobody's
}

/** The categories as options: the answer started ahead (once), or a new request. */
export function shopCategories(): Promise<Option[]> {
  const answer = ahead ?? asOptions();
  ahead = null;
  return answer;
}
