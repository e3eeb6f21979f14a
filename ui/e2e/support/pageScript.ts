// Scripts run in the desktop host's page: the in-page helpers a suite's steps call, and a wait that polls a
// script until it answers truthy.
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { waitFor } from './host';
import type { WebDriverSession } from './webdriver';

/** In-page helpers, each defining the function its name says. */
export const IN_PAGE = {
  byId: `const byId = (id) => document.querySelector('[data-testid="' + id + '"]');`,
  all: `const all = (id) => [...document.querySelectorAll('[data-testid="' + id + '"]')];`,
  flat: `const flat = (t) => (t || '').replace(/\\s/g, '');`,
  /** The button whose text, white space removed, starts with `text` (needs `flat`). */
  button: `const button = (label) => [...document.querySelectorAll('button')].find((b) => flat(b.textContent).startsWith(label));`,
  buttonOf: `const buttonOf = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent.replace(/\\s/g, '').startsWith(text));`,
  /** The input with this placeholder inside `scope`. */
  byPlaceholder: `const byPlaceholder = (scope, text) => scope.querySelector('input[placeholder="' + text + '"]');`,
  /** The button inside `scope` whose text, white space removed, is `text` (needs `flat`). */
  buttonByText: `const buttonByText = (scope, text) => [...scope.querySelectorAll('button')].find((b) => flat(b.textContent) === text);`,
  /** The dialog on screen. */
  openDialog: `const openDialog = () => [...document.querySelectorAll('.ant-modal')].find((m) => m.offsetParent !== null);`,
  /** The dialog on screen whose title holds `title`. */
  dialogNamed: `const dialogNamed = (title) => [...document.querySelectorAll('.ant-modal')].find(
       (m) => m.offsetParent !== null && (m.querySelector('.ant-modal-title')?.textContent ?? '').includes(title));`,
  setValue: `const setValue = (el, value) => {
       const proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
       Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, value);
       el.dispatchEvent(new Event('input', { bubbles: true }));
     };`,
  /** Puts [name, base64] PNGs into the file input with this test id. */
  putFiles: `const putFiles = (id, files) => {
       const dt = new DataTransfer();
       for (const [name, b64] of files) dt.items.add(new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], name, { type: 'image/png' }));
       const input = byId(id);
       input.files = dt.files;
       input.dispatchEvent(new Event('change', { bubbles: true }));
     };`,
  /** Puts [name, base64] PNGs into the picture grid with this test id. */
  putFilesInGrid: `const putFiles = (container, files) => {
       const dt = new DataTransfer();
       for (const [name, b64] of files) dt.items.add(new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], name, { type: 'image/png' }));
       const input = byId(container).querySelector('[data-testid="grid-file"]');
       input.files = dt.files;
       input.dispatchEvent(new Event('change', { bubbles: true }));
     };`,
  /** Puts one base64 PNG into the file input with this test id. */
  putFile: `const putFile = (id, name, b64) => {
       const dt = new DataTransfer();
       dt.items.add(new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], name, { type: 'image/png' }));
       const input = byId(id);
       input.files = dt.files;
       input.dispatchEvent(new Event('change', { bubbles: true }));
     };`,
  /** Puts one base64 PNG into the file input this selector finds. */
  putFileAt: `const putFile = (selector, name, b64) => {
       const dt = new DataTransfer();
       dt.items.add(new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], name, { type: 'image/png' }));
       const input = document.querySelector(selector);
       input.files = dt.files;
       input.dispatchEvent(new Event('change', { bubbles: true }));
     };`,
} as const;

export interface PageScript {
  /** Runs `body` in the page after the helpers; `arguments` are `args`. */
  run: <T>(s: WebDriverSession, body: string, args?: unknown[]) => Promise<T>;
  /** Runs `body` until it answers truthy, for at most `ms`. */
  until: (s: WebDriverSession, what: string, body: string, args?: unknown[], ms?: number) => Promise<void>;
}

/** Runs scripts in the page with these helpers defined first; `until` waits `untilMs` unless told. */
export function pageScript(helpers: string[], untilMs: number): PageScript {
  const prelude = helpers.join('\n     ');
  const run = <T>(s: WebDriverSession, body: string, args: unknown[] = []) =>
    s.execute<T>(`${prelude}\n     ${body}`, args);
  const until = async (
    s: WebDriverSession,
    what: string,
    body: string,
    args: unknown[] = [],
    ms = untilMs,
  ) => {
    await waitFor(what, async () => ((await run<unknown>(s, body, args)) ? true : undefined), ms);
  };
  return { run, until };
}

/** The PNGs and set files (`_set_….json`) in a folder of saved results, none while it does not exist. */
export function savedSets(folder: string) {
  const listing = () => (existsSync(folder) ? readdirSync(folder) : []);
  return {
    pngs: () => listing().filter((n) => n.endsWith('.png')),
    setFiles: () => listing().filter((n) => n.startsWith('_set_')),
    readSet: (name: string) => JSON.parse(readFileSync(join(folder, name), 'utf8')),
  };
}
