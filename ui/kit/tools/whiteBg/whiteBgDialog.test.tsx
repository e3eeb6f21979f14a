import { App } from 'antd';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { watchToasts } from '@test/finders';
import { click, render, settle, type Rendered } from '@test/render';
import { useStore } from '@core/session/store';
import { WhiteBgModal } from './WhiteBgModal';

const calls = vi.hoisted(() => ({
  submitted: [] as any[],
  saved: [] as string[],
  tracked: [] as any[],
  failSubmit: new Set<number>(),
  results: new Map<number, any>(),
  mePoints: 0 as unknown,
}));

vi.mock('@core/tasks/unifiedSubmit', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@core/tasks/unifiedSubmit')>()),
  submitTask: async (input: any) => {
    calls.submitted.push(input);
    const n = calls.submitted.length;
    if (calls.failSubmit.has(n)) throw new Error('提交被拒');
    return { taskId: n, pointsConsumed: 2 };
  },
}));
vi.mock('@core/tasks/pollTask', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@core/tasks/pollTask')>()),
  pollTask: async (taskId: number) => calls.results.get(taskId) ?? { success: false, error: '超时' },
}));
vi.mock('@media/fileSystem', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@media/fileSystem')>()),
  downloadFile: async () => new Uint8Array([137, 80, 78, 71]),
  saveToMaterial: async (_root: string, url: string) => {
    calls.saved.push(url);
    return '/shop/素材库/白底图/material_' + calls.saved.length + '.png';
  },
}));
vi.mock('@core/image/imageExif', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@core/image/imageExif')>()),
  normalizeReferenceImageWithExif: async () => ({ dataUrl: 'data:image/png;base64,VVA=' }),
}));
vi.mock('@core/service/api/auth', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@core/service/api/auth')>()),
  getMe: async () => ({ points: calls.mePoints }),
}));
vi.mock('@core/catalogue/costEstimator', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@core/catalogue/costEstimator')>()),
  useCostEstimate: () => ({ total: 2, free: false, breakdown: [] }),
  trackTask: (...args: unknown[]) => calls.tracked.push(args),
}));
vi.mock('@core/service/promptTemplates', async (importOriginal) => {
  const real = await importOriginal<typeof import('@core/service/promptTemplates')>();
  return {
    ...real,
    promptTemplateApi: {
      ...real.promptTemplateApi,
      getFunctionByKey: async () => ({
        data: {
          templates: [
            { id: 1, templateName: '备用', userPromptTemplate: '备用白底' },
            {
              id: 2,
              templateName: '标准白底',
              userPromptTemplate: '系统白底',
              systemPrompt: 'SYS',
              isDefault: true,
            },
          ],
        },
      }),
    },
  };
});

const IMAGES = [1, 2, 3].map((n) => ({ url: `http://127.0.0.1:9/item${n}.png`, name: `item${n}.png` }));

let view: Rendered | undefined;
let toasts: ReturnType<typeof watchToasts> | undefined;
beforeEach(() => {
  toasts = watchToasts();
  calls.submitted = [];
  calls.saved = [];
  calls.tracked = [];
  calls.failSubmit = new Set();
  calls.results = new Map();
  calls.mePoints = 0;
  useStore.setState({ pointsBalance: 0 } as any);
});
afterEach(async () => {
  toasts?.stop();
  await view?.unmount();
  view = undefined;
  document.body.innerHTML = '';
});

const q = (sel: string) => document.body.querySelector(sel);
const byText = (text: string) =>
  [...document.querySelectorAll('button')].find((b) => b.textContent?.replace(/\s/g, '').startsWith(text));
// Every toast shown in the case: a toast closes on the real clock, which a loaded machine lets run past it.
const notices = () => toasts!.shown().split('\n');
const altsOf = (prefix: string) =>
  new Set([...document.querySelectorAll(`img[alt^="${prefix}"]`)].map((i) => i.getAttribute('alt')));

async function until(probe: () => boolean, ms = 30000) {
  const end = Date.now() + ms;
  while (!probe() && Date.now() < end) await settle(20);
  expect(probe()).toBe(true);
}

function show(props: { silent?: boolean; onSuccess?: () => void; onCancel?: () => void }) {
  return render(
    <App>
      <WhiteBgModal
        visible
        batchImages={IMAGES}
        silent={props.silent}
        rootPath="/shop"
        onSuccess={props.onSuccess}
        onCancel={props.onCancel ?? (() => undefined)}
      />
    </App>,
  );
}

describe('white-background result dialog', () => {
  it('runs the default template over every picture, shows each outcome and saves what is left on closing', async () => {
    calls.failSubmit.add(2);
    calls.results.set(1, { success: true, imageUrls: ['http://r/1.png'] });
    calls.results.set(3, { success: true, base64Data: ['QUJD'] });
    const order: string[] = [];
    view = await show({ onSuccess: () => order.push('success'), onCancel: () => order.push('cancel') });
    await until(() => (q('textarea') as HTMLTextAreaElement | null)?.value === '系统白底');
    expect(altsOf('原图')).toEqual(new Set(['原图 1', '原图 2', '原图 3']));

    await click(q('[data-testid="whitebg-start"]'));
    await until(() => q('.ant-modal-title')?.textContent?.includes('已完成') === true);
    expect(calls.submitted).toHaveLength(3);
    expect(calls.submitted[0]).toMatchObject({
      taskType: 'white_background',
      prompt: 'SYS\n系统白底',
      sizeValue: { ratio: 'auto' },
      extra: { image_url: 'data:image/png;base64,VVA=', quality: 'high' },
    });
    expect(calls.tracked.map((t) => [t[0], t[1], /^WBG-\d+-\d$/.test(t[2])])).toEqual([
      [1, 'white_background', true],
      [3, 'white_background', true],
    ]);
    expect(q('[data-testid="whitebg-progress"]')?.textContent).toContain('3 / 3');
    expect(altsOf('结果')).toEqual(new Set(['结果 1', '结果 3']));
    expect(q('img[alt="结果 3"]')?.getAttribute('src')).toBe('data:image/png;base64,QUJD');
    expect(q('[data-testid="whitebg-panel"]')?.textContent).toContain('生成失败');

    // "保存当前" saves the first result; closing saves only the third, then hands over.
    await click(byText('保存当前'));
    await until(() => notices().includes('已保存: material_1.png'));
    await click(q('[data-testid="whitebg-close"]'));
    await until(() => order.length === 2);
    expect(calls.saved).toEqual(['http://r/1.png', 'data:image/png;base64,QUJD']);
    expect(order).toEqual(['success', 'cancel']);
  });

  it('blocks the start only when a known balance is below the total', async () => {
    calls.mePoints = 5;
    view = await show({});
    await until(() => q('[data-testid="whitebg-panel"]')?.textContent?.includes('翎币余额：5') === true);
    const start = q('[data-testid="whitebg-start"]') as HTMLButtonElement;
    expect(start.textContent?.replace(/\s/g, '')).toBe('生成白底图2翎币/张×3张=6');
    expect(q('[data-testid="whitebg-panel"]')?.textContent).toContain('| 预估消耗：6 (2翎币/张)');
    expect(start.disabled).toBe(true);
    await view.unmount();

    calls.mePoints = 0;
    useStore.setState({ pointsBalance: 0 } as any);
    view = await show({});
    await settle(50);
    expect((q('[data-testid="whitebg-start"]') as HTMLButtonElement).disabled).toBe(false);
    expect(q('[data-testid="whitebg-panel"]')?.textContent).not.toContain('翎币余额');
  });

  it('silently saves what succeeds and reports it, then hands over', async () => {
    calls.failSubmit.add(2);
    calls.results.set(1, { success: true, imageUrls: ['http://r/1.png'] });
    calls.results.set(3, { success: true, imageUrls: ['http://r/3.png'] });
    const order: string[] = [];
    const props = {
      silent: true,
      onSuccess: () => order.push('success'),
      onCancel: () => order.push('cancel'),
    };
    view = await show(props);
    // The gallery renders again at once, with new callbacks: the run still happens, once.
    await view.rerender(
      <App>
        <WhiteBgModal
          visible
          batchImages={IMAGES}
          rootPath="/shop"
          {...props}
          onCancel={() => order.push('cancel')}
        />
      </App>,
    );
    await until(() => order.length === 2);
    expect(q('[data-testid="whitebg-panel"]')).toBeNull();
    expect(calls.submitted.map((s) => s.prompt)).toEqual(['系统白底', '系统白底', '系统白底']);
    expect(calls.saved).toEqual(['http://r/1.png', 'http://r/3.png']);
    expect(notices()).toContain('静默处理完成：2/3 张已保存到素材库「白底图」');
    expect(order).toEqual(['success', 'cancel']);
  });
});
