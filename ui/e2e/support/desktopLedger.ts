// The desktop rows of "every paid result saved exactly once": the page's task ledger read back through
// WebDriver, and the shop folder watched over a poller tick. WebDriver cannot put a script into the page
// before it starts, so the page's timers cannot be counted as the browser rows count them: a row first waits
// until the ledger records every paid task saved (the sign that the runtime leaves it alone), then watches the
// folder for longer than one tick of the task poller.
import { waitFor } from './host';
import type { WebDriverSession } from './webdriver';

/** One poller tick (TICK_MS of the task poller) and a margin. */
export const POLLER_TICK_WATCH_MS = 6500;

/**
 * Reloads the window's document and waits for the new one: `location.reload()` returns before the old
 * document goes, so a sign of the page could otherwise be read from the old one.
 */
export async function reloadWindow(s: WebDriverSession): Promise<void> {
  await s.execute('window.__beforeReload = true; location.reload();');
  await waitFor('the reloaded document', async () =>
    (await s.execute<boolean>("return !window.__beforeReload && document.readyState === 'complete'"))
      ? true
      : undefined,
  );
}

/** The task records of the page's ledger (its local storage). */
export function ledgerRecords(s: WebDriverSession): Promise<any[]> {
  return s.execute<any[]>(
    `return Object.keys(localStorage)
       .filter((k) => k.startsWith('amq_task:'))
       .map((k) => { try { return JSON.parse(localStorage.getItem(k)); } catch (e) { return null; } })
       .filter(Boolean);`,
  );
}

/** Waits until the ledger records each of these service tasks as saved; answers their records. */
export async function ledgerSaved(s: WebDriverSession, ids: number[], ms = 60000): Promise<any[]> {
  return waitFor(
    `the ledger's saved records of tasks ${ids.join(', ')}`,
    async () => {
      const records = await ledgerRecords(s);
      const mine = ids.map((id) => records.find((r) => Number(r.id) === id));
      if (mine.some((r) => !r)) throw new Error('not all tasks are in the ledger');
      const unsaved = mine.filter((r) => r.saveState !== 'saved');
      if (unsaved.length > 0)
        throw new Error('unsaved: ' + unsaved.map((r) => `${r.id}:${r.status}/${r.saveState}`).join(' '));
      return mine;
    },
    ms,
  );
}

/** Reads `probe` over one poller tick and more: every reading must equal the first. */
export async function staysUnchanged<T>(
  what: string,
  probe: () => T | Promise<T>,
  ms = POLLER_TICK_WATCH_MS,
) {
  const first = JSON.stringify(await probe());
  const until = Date.now() + ms;
  while (Date.now() < until) {
    await new Promise((r) => setTimeout(r, 250));
    const now = JSON.stringify(await probe());
    if (now !== first) throw new Error(`${what} changed after it had settled: ${first} became ${now}`);
  }
}
