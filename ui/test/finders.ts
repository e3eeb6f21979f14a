// Waits and finders the page tests share.
import { act } from 'react';
import { settle } from './render';

/** A text without its white space. */
export const flat = (s: string | null | undefined) => (s ?? '').replace(/\s/g, '');

/** Waits until the check holds, at most 60 s; then fails naming what was waited for. */
export async function until(check: () => boolean, what: string, limitMs = 60000): Promise<void> {
  const deadline = Date.now() + limitMs;
  while (!check() && Date.now() < deadline) await settle(20);
  if (!check()) throw new Error('timed out waiting for ' + what);
}

/** The button whose text, without white space, is the label. */
export const button = (label: string, root: ParentNode = document) =>
  [...root.querySelectorAll('button')].find((b) => flat(b.textContent) === label) as HTMLButtonElement;

/** The button whose text, without white space, starts with the label. */
export const buttonStarting = (label: string, root: ParentNode = document) =>
  [...root.querySelectorAll('button')].find((b) =>
    flat(b.textContent).startsWith(label),
  ) as HTMLButtonElement;

const pause = () => act(async () => new Promise((r) => setTimeout(r, 20)));

/** One turn of the event loop inside act(): the wait between tries while a fake clock stands still. */
export const nextTurn = () => act(async () => void (await new Promise((r) => setImmediate(r))));

/**
 * Retries the check (an assertion) until it passes, at most `ms` of real time; then throws its last
 * failure. Between tries it runs `between`: 20 ms inside act() unless the test gives its own.
 */
export async function untilPasses(
  check: () => void,
  ms = 30000,
  between: () => Promise<unknown> = pause,
): Promise<void> {
  const end = Date.now() + ms;
  for (;;) {
    try {
      check();
      return;
    } catch (e) {
      if (Date.now() > end) throw e;
    }
    await between();
  }
}

/** The page's text. */
export const text = () => document.body.textContent ?? '';

/**
 * Collects the text of every toast shown from now on. A toast closes after its seconds of real time (its
 * timer reads the real clock even under fake timers), which a loaded machine can let pass before a check.
 */
export function watchToasts(): { shown: () => string; stop: () => void } {
  const seen = new Set<string>();
  const note = () => {
    for (const n of document.querySelectorAll('.ant-message-notice')) seen.add(n.textContent ?? '');
  };
  const watcher = new MutationObserver(note);
  watcher.observe(document.body, { childList: true, subtree: true, characterData: true });
  return {
    shown: () => (note(), [...seen].join('\n')),
    stop: () => watcher.disconnect(),
  };
}
