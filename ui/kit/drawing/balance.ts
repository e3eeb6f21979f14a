// The balance after a paid step (a polish, a creative expansion): read again from the service.
import { getMe } from '@core/service/api/auth';
import { useStore } from '@core/session/store';

/** Reads the signed-in user's points again; a failed read leaves the shown balance for the next poll. */
export async function refreshBalance(): Promise<void> {
  try {
    const p = (await getMe())?.points;
    useStore.getState().setPointsDetail?.(typeof p === 'object' && p ? p : Number(p) || 0);
  } catch {
    // the balance refreshes with the next poll
  }
}
