// Renders a view into a detached page node for a test, inside act(), with the page features the UI kit
// measures (matchMedia, ResizeObserver) stood in; also small helpers to drive the UI kit's selects.
import { act, type ReactNode } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach } from 'vitest';

/** The page features the UI kit measures (matchMedia, ResizeObserver), stood in where missing, and act(). */
export function installPageFeatures(): void {
  (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
  if (typeof window === 'undefined') return;
  window.matchMedia ??= ((q: string) => ({
    matches: false,
    media: q,
    onchange: null,
    addListener: () => undefined,
    removeListener: () => undefined,
    addEventListener: () => undefined,
    removeEventListener: () => undefined,
    dispatchEvent: () => false,
  })) as unknown as typeof window.matchMedia;
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
}
installPageFeatures();

export interface Rendered {
  container: HTMLElement;
  root: Root;
  rerender(node: ReactNode): Promise<void>;
  unmount(): Promise<void>;
}

/**
 * A page node and React root made before each test and unmounted, with the page emptied, after it. Call
 * it after the file's own hooks so that the unmount runs before them.
 */
export function rootPerTest(): { readonly root: Root; readonly container: HTMLElement } {
  const slot = {} as { root: Root; container: HTMLElement };
  beforeEach(() => {
    slot.container = document.createElement('div');
    document.body.appendChild(slot.container);
    slot.root = createRoot(slot.container);
  });
  afterEach(() => {
    act(() => slot.root.unmount());
    slot.container.remove();
    document.body.innerHTML = '';
  });
  return slot;
}

export async function render(node: ReactNode): Promise<Rendered> {
  const container = document.createElement('div');
  document.body.appendChild(container);
  const root = createRoot(container);
  await act(async () => root.render(node));
  return {
    container,
    root,
    rerender: (next) => act(async () => root.render(next)),
    unmount: async () => {
      await act(async () => root.unmount());
      container.remove();
    },
  };
}

/** Lets pending effects, timers of 0 ms and promises run. */
export async function settle(ms = 0): Promise<void> {
  await act(async () => {
    await new Promise((r) => setTimeout(r, ms));
  });
}

export async function click(el: Element | null | undefined): Promise<void> {
  if (!el) throw new Error('nothing to click');
  await act(async () => {
    (el as HTMLElement).click();
  });
}

export async function mouseDown(el: Element | null | undefined): Promise<void> {
  if (!el) throw new Error('nothing to press');
  await act(async () => {
    el.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true }));
  });
}

/** The drop-down list of the select that is open now. */
function openDropdown(): Element {
  const open = [...document.querySelectorAll('.ant-select-dropdown')].filter(
    (d) => !d.className.includes('ant-select-dropdown-hidden'),
  );
  const last = open[open.length - 1];
  if (!last) throw new Error('no open drop-down');
  return last;
}

/** Opens a select (its root element) and lists its option rows: text and whether each is disabled. */
export async function openOptions(
  select: Element | null,
): Promise<Array<{ text: string; disabled: boolean }>> {
  if (!select) throw new Error('no select');
  if (!select.className.includes('ant-select-open')) await mouseDown(select);
  return [...openDropdown().querySelectorAll('.ant-select-item-option')].map((o) => ({
    text: o.textContent ?? '',
    disabled: o.getAttribute('aria-disabled') === 'true',
  }));
}

/** Opens a select and picks the option whose text is `text`. */
export async function chooseOption(select: Element | null, text: string): Promise<void> {
  await openOptions(select);
  const item = [...openDropdown().querySelectorAll('.ant-select-item-option')].find(
    (o) => o.textContent === text,
  );
  if (!item) throw new Error(`no option "${text}"`);
  await click(item);
}

/** Types a value into an input or text area the way React notices (the native setter, then an input event). */
export async function typeInto(el: Element | null | undefined, value: string): Promise<void> {
  if (!el) throw new Error('nothing to type into');
  const proto =
    el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  const setter = Object.getOwnPropertyDescriptor(proto, 'value')?.set;
  await act(async () => {
    setter?.call(el, value);
    el.dispatchEvent(new Event('input', { bubbles: true }));
  });
}
