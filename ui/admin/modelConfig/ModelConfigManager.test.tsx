// The model catalogue page against the stand-in, signed in as the administrator: save-all with one model
// failing, the cached list when the list request fails, and the editor's copy with its parameters and a
// save whose console lines hold no key.
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { click, settle, typeInto } from '@test/render';
import ModelConfigManager from './ModelConfigManager';
import { MODEL_LIST_CACHE_KEY } from './catalogueModel';
import { adminPage } from '@test/adminPage';
import { flat, until } from '@test/finders';

const page = adminPage();

let seededModels: unknown[] = [];

beforeAll(() => {
  seededModels = structuredClone(page.service.state.models);
});
beforeEach(() => {
  // Three drawing models keep the table small (each keystroke renders every row).
  page.service.state.models = structuredClone(seededModels).filter((m: any) =>
    [1001, 1002, 1009].includes(m.id),
  );
});

const text = () => document.body.textContent ?? '';
const buttonIn = (root: ParentNode, label: string) =>
  [...root.querySelectorAll('button')].find((b) =>
    flat(b.textContent).startsWith(label),
  ) as HTMLButtonElement;
const rowOf = (id: number) =>
  document.querySelector(`[data-testid="alias-${id}"]`)?.closest('tr') as HTMLElement | null;
// Every toast shown since the test began (a toast leaves after 3 s, maybe before a loaded machine looks).

async function mount() {
  await page.mount(<ModelConfigManager />);
}

describe('model catalogue page', { timeout: 180000 }, () => {
  it('save-all sends the pending models one by one and keeps the failed one pending', async () => {
    await mount();
    await until(() => !!rowOf(1002), 'the list');
    for (const id of [1001, 1002, 1009]) {
      await typeInto(document.querySelector(`[data-testid="alias-${id}"]`), `别名${id}`);
    }
    const saveButton = () => buttonIn(document, '保存全部修改');
    expect(flat(saveButton().textContent)).toBe('保存全部修改(3)');
    page.service.switches.set({ path: '/admin/models/1002', method: 'PATCH', status: 500, detail: '失败' });
    page.service.state.requests.length = 0;
    await click(saveButton());
    await until(
      () => page.toasts().some((t) => t.includes('保存失败 1 个模型，请检查后重试')),
      'the outcome',
    );
    const patches = page.service.state.requests
      .filter((r: any) => r.method === 'PATCH')
      .map((r: any) => r.path);
    expect(patches).toEqual(['/admin/models/1001', '/admin/models/1002', '/admin/models/1009']);
    expect(page.service.state.requests.find((r: any) => r.path === '/admin/models/1001').body).toEqual({
      alias: '别名1001',
    });
    expect(flat(saveButton().textContent)).toBe('保存全部修改(1)');
    expect(page.service.state.models.find((m: any) => m.id === 1009).alias).toBe('别名1009');
  });

  it('shows the cached list when the list request fails, or the error and an empty list', async () => {
    localStorage.setItem(
      MODEL_LIST_CACHE_KEY,
      JSON.stringify([
        {
          id: 5,
          model_name: 'cached-model',
          display_name: '缓存模型',
          model_type: 'drawing',
          is_active: true,
        },
      ]),
    );
    // The list request fails (the meta reads under the same path still answer).
    page.service.state.models = null;
    await mount();
    await until(() => page.toasts().some((t) => t.includes('加载模型列表失败: ')), 'the error');
    expect(text()).toContain('cached-model');
    await page.unmount();
    localStorage.removeItem(MODEL_LIST_CACHE_KEY);
    page.shown.clear();
    await mount();
    await until(
      () => page.toasts().filter((t) => t.includes('加载模型列表失败')).length > 0,
      'the second error',
    );
    await settle(50);
    expect(text()).not.toContain('cached-model');
    expect(document.querySelectorAll('[data-testid^="alias-"]')).toHaveLength(0);
  });

  it('a copy lists the source parameters, and its save logs no key typed in the headers', async () => {
    const source = page.service.state.models.find((m: any) => m.id === 1001);
    source.param_definitions = [
      { name: 'prompt', label: '提示词', type: 'string' },
      { name: 'aspect_ratio', label: '尺寸比例', type: 'enum' },
      { name: 'count', label: '生成数量', type: 'integer' },
    ];
    await mount();
    await until(() => !!rowOf(1001), 'the list');
    await click(buttonIn(rowOf(1001)!, '复制配置'));
    await until(() => text().includes('参数定义 (3)'), 'the copied parameters');
    expect(document.querySelectorAll('[data-testid="param-entry"]')).toHaveLength(3);
    const editor = document.querySelector('[data-testid="model-editor"]')!;
    expect((editor.querySelector('#model_name') as HTMLInputElement).value).toBe('nano-banana-2-copy');
    expect((editor.querySelector('[data-testid="api-key-input"]') as HTMLInputElement).value).toBe('');
    // The empty key box is said out loud: the copy runs on the global key unless one is typed.
    expect(editor.querySelector('[data-testid="copy-key-note"]')?.textContent).toContain(
      '复制的配置不带源模型的 API Key',
    );
    await typeInto(editor.querySelector('#api_headers'), '{"Authorization": "Bearer sk-typed-in-header"}');
    const log = vi.spyOn(console, 'log');
    page.service.state.requests.length = 0;
    const modal = editor.closest('.ant-modal')!;
    await click(modal.querySelector('.ant-modal-footer .ant-btn-primary'));
    await until(
      () => page.service.state.requests.some((r: any) => r.method === 'POST' && r.path === '/admin/models'),
      'the save',
    );
    const body = page.service.state.requests.find((r: any) => r.path === '/admin/models').body;
    expect(body.param_definitions).toHaveLength(3);
    expect(body.api_headers).toEqual({ Authorization: 'Bearer sk-typed-in-header' });
    expect(body).not.toHaveProperty('api_key');
    const lines = log.mock.calls.map((c) => c.map(String).join(' '));
    expect(lines.some((l) => l.startsWith('[DEBUG] Submit payload:'))).toBe(true);
    for (const l of lines) expect(l).not.toContain('sk-typed-in-header');
  });
});
