import { StrictMode, act, useState } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { consumeReloadFlag as lifecycleConsume } from './navigationLifecycle';
import { peekLedgerTasks } from '@core/tasks/ledgerStorage';
import {
  KEPT_LOCAL_KEYS,
  PAGE_LOCAL_KEYS,
  consumeReloadFlag,
  isReloadFlag,
  looksLikeStructuredAnalysis,
  objectFields,
  pageReset,
  pmKey,
  sanitizeForMemory,
  usePageMemory,
  type PageMemoryOptions,
} from './usePageMemory';

beforeAll(() => {
  (globalThis as any).IS_REACT_ACT_ENVIRONMENT = true;
});
beforeEach(() => {
  vi.spyOn(console, 'debug').mockImplementation(() => undefined);
});

interface Handle {
  prompt: string;
  images: unknown[];
  opts: Record<string, unknown>;
  setPrompt: (v: string) => void;
  setImages: (v: unknown[]) => void;
}

// A page with three remembered fields; `handle` exposes its current state to the test.
function mountPage(pageKey: string, options?: PageMemoryOptions, strict = false) {
  const handle = {} as Handle;
  function Page() {
    const [prompt, setPrompt] = useState('');
    const [images, setImages] = useState<unknown[]>([]);
    const [opts, setOpts] = useState<Record<string, unknown>>({ ratio: '1:1', count: 1 });
    usePageMemory(
      pageKey,
      { prompt: [prompt, setPrompt], images: [images, setImages], opts: [opts, setOpts] },
      options,
    );
    Object.assign(handle, { prompt, images, opts, setPrompt, setImages });
    return null;
  }
  const host = document.createElement('div');
  let root: Root;
  act(() => {
    root = createRoot(host);
    root.render(
      strict ? (
        <StrictMode>
          <Page />
        </StrictMode>
      ) : (
        <Page />
      ),
    );
  });
  return { handle, unmount: () => act(() => root.unmount()) };
}

const stored = (pageKey: string) => JSON.parse(sessionStorage.getItem(pmKey(pageKey)) ?? 'null');
let mounted: { unmount: () => void }[] = [];
const visit = (pageKey: string, options?: PageMemoryOptions, strict?: boolean) => {
  const page = mountPage(pageKey, options, strict);
  mounted.push(page);
  return page;
};
afterEach(() => {
  for (const p of mounted) p.unmount();
  mounted = [];
});

describe('usePageMemory', () => {
  it('restores the fields on the next visit, merging records into the current value', () => {
    const first = visit('crop');
    act(() => first.handle.setPrompt('红色连衣裙'));
    first.unmount();
    sessionStorage.setItem('pm_crop', JSON.stringify({ ...stored('crop'), opts: { ratio: '3:4' } }));
    const again = visit('crop');
    expect(again.handle.prompt).toBe('红色连衣裙');
    expect(again.handle.opts).toEqual({ ratio: '3:4', count: 1 });
    // The restore is not overwritten by the mount render's initial values.
    expect(stored('crop').prompt).toBe('红色连衣裙');
  });

  it('survives the extra unmount and mount of strict mode', () => {
    sessionStorage.setItem('pm_crop', JSON.stringify({ prompt: '保留', images: [{ id: 1 }] }));
    const page = visit('crop', undefined, true);
    expect(page.handle.prompt).toBe('保留');
    expect(stored('crop')).toMatchObject({ prompt: '保留', images: [{ id: 1 }] });
  });

  it('keeps a field the seller cleared empty on the next visit', () => {
    const first = visit('crop');
    act(() => first.handle.setPrompt('旧的提示词'));
    act(() => first.handle.setPrompt(''));
    first.unmount();
    expect(visit('crop').handle.prompt).toBe('');
  });

  it('stores image records without in-memory addresses that can be rebuilt from a local file', () => {
    const page = visit('crop');
    const file = new File(['x'], 'a.png');
    act(() =>
      page.handle.setImages([
        { url: 'blob:http://x/1', localPath: '用户数据/staging/crop/a.png' },
        { url: 'blob:http://x/2', name: 'b' },
        file,
      ]),
    );
    expect(stored('crop').images).toEqual([
      { localPath: '用户数据/staging/crop/a.png' },
      { url: 'blob:http://x/2', name: 'b' },
    ]);
    expect(sanitizeForMemory({ previewUrl: 'blob:x', savedPath: 'p', raw: file })).toEqual({
      savedPath: 'p',
    });
  });

  it('restores nothing with clearOnReset "all" but still writes', () => {
    sessionStorage.setItem('pm_crop', JSON.stringify({ prompt: 'kept' }));
    const page = visit('crop', { clearOnReset: 'all' });
    expect(page.handle.prompt).toBe('');
    act(() => page.handle.setPrompt('new'));
    expect(stored('crop').prompt).toBe('new');
  });

  it('starts from the initial values after a reset, and only the first page to mount does', () => {
    sessionStorage.setItem('pm_crop', JSON.stringify({ prompt: 'old crop' }));
    sessionStorage.setItem('pm_compare', JSON.stringify({ prompt: 'old compare' }));
    pageReset();
    sessionStorage.setItem('pm_compare', JSON.stringify({ prompt: 'compare after reset' }));
    const first = visit('crop', { resetToInitial: { prompt: 'default' } });
    expect(first.handle.prompt).toBe('default');
    expect(isReloadFlag()).toBe(false);
    expect(visit('compare').handle.prompt).toBe('compare after reset');
  });
});

describe('pageReset scopes', () => {
  beforeEach(() => {
    for (const k of ['pm_crop', 'pm_compare', 'mainImage:draft', 'other']) sessionStorage.setItem(k, '{}');
    for (const k of PAGE_LOCAL_KEYS) localStorage.setItem(k, '[]');
    localStorage.setItem('amq_token', 't');
  });
  const sessionKeys = () => Object.keys(sessionStorage).sort();

  it('clears every page and the page-state local keys on a global reset, keeping the rest', () => {
    pageReset();
    expect(sessionKeys()).toEqual(['__nav_reload_flag__', 'other']);
    expect(PAGE_LOCAL_KEYS.filter((k) => localStorage.getItem(k) !== null)).toEqual(KEPT_LOCAL_KEYS);
    expect(localStorage.getItem('amq_token')).toBe('t');
    expect(consumeReloadFlag()).toBe(true);
    expect(consumeReloadFlag()).toBe(false);
  });

  it("clears only the named page's keys on a page's own reset", () => {
    pageReset({ pageKeys: ['crop'], localKeys: ['amq_main_image_state'], sessionPrefixes: ['mainImage:'] });
    expect(sessionKeys()).toEqual(['other', 'pm_compare']);
    expect(localStorage.getItem('amq_main_image_state')).toBeNull();
    expect(localStorage.getItem('amq_running_tasks')).toBe('[]');
    // No flag: the next page to mount, possibly another one, restores its own state.
    expect(isReloadFlag()).toBe(false);
  });

  it("a page's reset then a reload of the window: the other pages' work and every running task survive", async () => {
    // A running task of another page, persisted by the store as it runs.
    const { useStore } = await import('@core/session/store');
    useStore.setState({ runningTasks: [] });
    useStore.getState().addRunningTask({
      id: 77,
      taskNo: 'MAIN_IMAGE-77',
      taskType: 'main_image',
      status: 'running',
      prompt: '另一页面的任务',
      submittedAt: Date.now(),
    });
    // The product-video page resets itself (its own keys), then asks for a global reset and reloads.
    sessionStorage.setItem('imageToVideo:shots', '{}');
    sessionStorage.setItem('pm_imageToVideo', '{}');
    pageReset({ sessionPrefixes: ['imageToVideo:'], pageKeys: ['imageToVideo'] });
    expect(sessionKeys()).toEqual(['mainImage:draft', 'other', 'pm_compare', 'pm_crop']);
    pageReset({ global: true, localKeys: ['amq_running_tasks'] });
    expect(peekLedgerTasks()).toEqual([expect.objectContaining({ id: 77 })]);

    // The new document: fresh modules, the store reads its tasks, then the reload check runs.
    vi.resetModules();
    const fresh = await import('@core/session/store');
    const { runReloadCheck } = await import('@core/app/bootstrap');
    vi.spyOn(console, 'log').mockImplementation(() => undefined);
    runReloadCheck(() => true);
    expect(fresh.useStore.getState().runningTasks).toEqual([expect.objectContaining({ id: 77 })]);
    expect(peekLedgerTasks()).toEqual([expect.objectContaining({ id: 77 })]);
  });

  it('clears everything when a scoped call asks for global', () => {
    pageReset({ pageKeys: ['pm_crop'], global: true });
    expect(sessionKeys()).toEqual(['__nav_reload_flag__', 'other']);
    expect(lifecycleConsume()).toBe(true);
  });
});

describe('looksLikeStructuredAnalysis', () => {
  it.each([
    ['', false],
    ['一件红色的连衣裙', false],
    ['这款产品的核心卖点是轻薄', true],
    ['x'.repeat(1001), true],
  ])('%s -> %s', (text, expected) => {
    expect(looksLikeStructuredAnalysis(text)).toBe(expected);
  });
});

describe('objectFields', () => {
  // A page keeping two members of one state object under names of their own, and a third not at all.
  function mountMargins() {
    const handle = {} as { margins: { left: number; top: number; note: string }; set: (m: any) => void };
    function Page() {
      const [margins, setMargins] = useState({ left: 0, top: 0, note: 'start' });
      usePageMemory('margins', objectFields(margins, setMargins, { extendLeft: 'left', extendTop: 'top' }));
      Object.assign(handle, { margins, set: setMargins });
      return null;
    }
    const root = createRoot(document.createElement('div'));
    act(() => root.render(<Page />));
    return { handle, unmount: () => act(() => root.unmount()) };
  }

  it('stores the members under their names and restores them into the object, leaving the rest', () => {
    const first = mountMargins();
    act(() => first.handle.set({ left: 12, top: 34, note: 'changed' }));
    first.unmount();
    expect(stored('margins')).toEqual({ extendLeft: 12, extendTop: 34 });

    const again = mountMargins();
    expect(again.handle.margins).toEqual({ left: 12, top: 34, note: 'start' });
    again.unmount();
  });
});
