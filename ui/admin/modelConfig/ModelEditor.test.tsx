// The model editor against the stand-in, signed in as the administrator: the capability query with its
// recommendation applied and saved (an unknown tag blocks the save, an unsaved model asks to be saved),
// and the parameter detection dialog filling the editor's parameters and headers.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { click, settle, typeInto } from '@test/render';
import { ModelEditor, type EditorStart } from './ModelEditor';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { maskKey } from '../../../tests/service/handlers/adminModels.mjs';
import { adminPage } from '@test/adminPage';
import { button, flat, until } from '@test/finders';

const page = adminPage();

const onReload = vi.fn();
const onSaved = vi.fn();

afterEach(() => {
  onReload.mockReset();
  onSaved.mockReset();
});

const text = () => document.body.textContent ?? '';
const dialog = (title: string) =>
  [...document.querySelectorAll('.ant-modal')].find((m) =>
    m.querySelector('.ant-modal-title')?.textContent?.includes(title),
  ) as HTMLElement;
const model = (id: number) => page.service.state.models.find((m: any) => m.id === id);
const requestsTo = (method: string, path: string) =>
  page.service.state.requests.filter((r: any) => r.method === method && r.path === path);

async function open(start: EditorStart) {
  await page.mount(
    <ModelEditor
      start={start}
      providers={[]}
      paramTypes={[]}
      modelTypes={[{ value: 'drawing', label: 'drawing' }]}
      onClose={() => undefined}
      onSaved={onSaved}
      onReload={onReload}
    />,
  );
  await until(() => !!document.querySelector('[data-testid="model-editor"]'), 'the editor');
}

describe('model editor', { timeout: 180000 }, () => {
  it('queries capabilities, applies the recommendation and saves only the capabilities', async () => {
    model(1009).capabilities = ['text2img'];
    await open({ kind: 'edit', record: structuredClone(model(1009)) });
    await click(button('查询能力'));
    await until(() => !!document.querySelector('[data-testid="capability-query-result"]'), 'the result');
    expect(text()).toContain('当前: [text2img] → 推荐: [text2img, img2img]');
    await click(button('应用推荐'));
    page.service.state.requests.length = 0;
    await click(button('保存能力'));
    await until(() => onReload.mock.calls.length === 1, 'the reload');
    expect(requestsTo('PATCH', '/admin/models/1009').map((r: any) => r.body)).toEqual([
      { capabilities: ['text2img', 'img2img'] },
    ]);
    expect(page.toasted('能力配置已更新')).toBe(true);
    expect(model(1009).capabilities).toEqual(['text2img', 'img2img']);
  });

  it('an unknown capability blocks "保存能力", and an unsaved model is not queried', async () => {
    model(1009).capabilities = ['text2img', 'teleport'];
    await open({ kind: 'edit', record: structuredClone(model(1009)) });
    await click(button('查询能力'));
    await until(() => !!document.querySelector('[data-testid="capability-query-result"]'), 'the result');
    page.service.state.requests.length = 0;
    await click(button('保存能力'));
    await until(() => page.toasted('teleport'), 'the refusal');
    await settle(50);
    expect(requestsTo('PATCH', '/admin/models/1009')).toEqual([]);
    expect(onReload).not.toHaveBeenCalled();
    await page.unmount();

    await open({ kind: 'new' });
    page.service.state.requests.length = 0;
    await click(button('查询能力'));
    await until(() => page.toasted('请先保存模型后再查询能力'), 'the warning');
    expect(page.service.state.requests.filter((r: any) => r.path.includes('query-capabilities'))).toEqual([]);
  });

  it('detects parameters with the saved key and fills the editor, whose save carries them', async () => {
    const source = model(1001);
    // The record as the admin list carries it: the key masked.
    const listed = { ...structuredClone(source), api_key: maskKey(source.api_key), param_definitions: [] };
    await open({ kind: 'edit', record: listed });
    expect(text()).toContain('参数定义 (0)');
    await click(button('自动探测参数'));
    const detect = () => dialog('自动探测参数');
    await until(() => !!detect(), 'the detection dialog');
    // The dialog fetches the saved key to probe with; the editor's own key box keeps the mask.
    await until(
      () => (detect().querySelector('[id="api_key"]') as HTMLInputElement | null)?.value === source.api_key,
      'the fetched key',
    );
    page.service.state.requests.length = 0;
    await click(button('开始探测', detect()));
    await until(() => text().includes('检测到的参数定义 (3)'), 'the detected parameters');
    expect(requestsTo('POST', '/admin/models/auto-configure').map((r: any) => r.body)).toEqual([
      {
        base_url: source.base_url,
        api_key: source.api_key,
        model_name: source.model_name,
        api_endpoint: source.api_endpoint,
        model_type_hint: 'drawing',
      },
    ]);
    expect(page.toasted('探测完成，发现 3 个参数')).toBe(true);
    expect(flat(detect().textContent)).toContain('API连通成功');

    await click(button('仅应用参数定义', detect()));
    await until(() => text().includes('参数定义 (3)'), 'the parameters in the editor');
    expect(document.querySelectorAll('[data-testid="param-entry"]')).toHaveLength(3);
    await click(button('一键应用全部配置', detect()));
    await until(() => !detect(), 'the dialog to close');
    const editor = document.querySelector('[data-testid="model-editor"]')!;
    expect(JSON.parse((editor.querySelector('#api_headers') as HTMLTextAreaElement).value)).toEqual({
      Authorization: 'Bearer {{apiKey}}',
      'Content-Type': 'application/json',
    });
    expect((editor.querySelector('[data-testid="api-key-input"]') as HTMLInputElement).value).toBe(
      listed.api_key,
    );

    page.service.state.requests.length = 0;
    await click(editor.closest('.ant-modal')!.querySelector('.ant-modal-footer .ant-btn-primary'));
    await until(() => onSaved.mock.calls.length === 1, 'the save');
    const [patch] = requestsTo('PATCH', '/admin/models/1001');
    expect(patch.body.param_definitions.map((d: any) => d.name)).toEqual([
      'prompt',
      'aspect_ratio',
      'resolution',
    ]);
    expect(patch.body.api_headers).toEqual({
      Authorization: 'Bearer {{apiKey}}',
      'Content-Type': 'application/json',
    });
    expect(patch.body).not.toHaveProperty('api_key');
  });

  it('shows a probe refused by the provider as failed', async () => {
    model(1009).api_key = 'refused-key-0000';
    await open({ kind: 'edit', record: structuredClone(model(1009)) });
    await click(button('自动探测参数'));
    await until(() => !!dialog('自动探测参数'), 'the detection dialog');
    await until(
      () => (dialog('自动探测参数').querySelector('[id="api_key"]') as HTMLInputElement).value !== '',
      'the fetched key',
    );
    await typeInto(dialog('自动探测参数').querySelector('[id="base_url"]'), 'https://api.gsrai.example');
    await click(button('开始探测', dialog('自动探测参数')));
    await until(() => flat(dialog('自动探测参数').textContent).includes('API连通失败'), 'the failed probe');
    expect(text()).toContain('检测到的参数定义 (0)');
  });
});
