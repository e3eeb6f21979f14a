// The provider-key page against the stand-in, signed in as the administrator: keys listed masked, one
// revealed through its own read and hidden again, no key in a console line or the storage; an edit with
// an empty key box keeps the stored key; a model saved with its group cleared sends the empty text.
import { describe, expect, it, vi } from 'vitest';
import { click } from '@test/render';
import AdminApiKeys from './AdminApiKeys';
import { adminPage } from '@test/adminPage';
import { button, until } from '@test/finders';

const page = adminPage();

const shownKey = (id: number) => document.querySelector(`[data-testid="key-value-${id}"]`)?.textContent;
const keyRow = (id: number) => document.querySelector(`[data-testid="key-value-${id}"]`)?.closest('tr');

async function mount() {
  await page.mount(<AdminApiKeys />);
  await until(
    () => !!shownKey(1) && !!document.querySelector('[data-testid="model-edit-1001"]'),
    'the lists',
  );
}

describe('provider-key page', { timeout: 120000 }, () => {
  it('lists keys masked and reveals one only while shown, never in a console line or the storage', async () => {
    const clear = page.service.state.apiKeys.find((k: any) => k.id === 1).keyValue as string;
    const lines: string[] = [];
    for (const level of ['log', 'info', 'warn', 'error', 'debug'] as const)
      vi.spyOn(console, level).mockImplementation(
        (...a: unknown[]) => void lines.push(a.map(String).join(' ')),
      );
    await mount();
    expect(shownKey(1)).toBe(clear.slice(0, 4) + '****' + clear.slice(-4));
    expect(document.body.textContent).not.toContain(clear);
    page.service.state.requests.length = 0;
    await click(document.querySelector('[data-testid="key-eye-1"]'));
    await until(() => shownKey(1) === clear, 'the revealed key');
    expect(page.service.state.requests.map((r: any) => `${r.method} ${r.path}`)).toEqual([
      'GET /admin/api-keys/1',
    ]);
    expect(shownKey(2)).toBe('sk-s****0002');
    await click(document.querySelector('[data-testid="key-eye-1"]'));
    await until(() => shownKey(1) !== clear, 'the hidden key');
    expect(document.body.textContent).not.toContain(clear);
    const stored = JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage });
    expect(stored).not.toContain(clear);
    for (const l of lines) expect(l).not.toContain(clear);
    for (const r of page.service.state.requests)
      expect(r.path + JSON.stringify(r.query)).not.toContain(clear);
  });

  it('an edit with the key box left empty keeps the stored key', async () => {
    await mount();
    const before = page.service.state.apiKeys.find((k: any) => k.id === 2).keyValue;
    await click(button('编辑', keyRow(2)!));
    await until(() => !!document.querySelector('[data-testid="key-edit-value"]'), 'the edit row');
    expect(
      (
        document.querySelector(
          '[data-testid="key-edit-value"] input, input[data-testid="key-edit-value"]',
        ) as HTMLInputElement
      ).value,
    ).toBe('');
    page.service.state.requests.length = 0;
    await click(button('保存'));
    await until(() => page.service.state.requests.some((r: any) => r.method === 'PATCH'), 'the save');
    const patch = page.service.state.requests.find((r: any) => r.method === 'PATCH');
    expect(patch.path).toBe('/admin/api-keys/2');
    expect(patch.body).not.toHaveProperty('keyValue');
    expect(page.service.state.apiKeys.find((k: any) => k.id === 2).keyValue).toBe(before);
  });

  it('a model saved with its group cleared sends the empty text', async () => {
    page.service.state.models.find((m: any) => m.id === 1001).group_key = 'gsrai-pool';
    await mount();
    await click(document.querySelector('[data-testid="model-edit-1001"]'));
    const row = () => document.querySelector('[data-testid="model-group-choice"]')!.closest('tr')!;
    await until(() => !!document.querySelector('[data-testid="model-group-choice"]'), 'the draft');
    const clearIcon = row().querySelector('.ant-select-clear');
    await click(clearIcon);
    page.service.state.requests.length = 0;
    await click(button('保存', row()));
    await until(() => page.service.state.requests.some((r: any) => r.method === 'PATCH'), 'the save');
    const patch = page.service.state.requests.find((r: any) => r.method === 'PATCH');
    expect(patch.path).toBe('/admin/models/1001');
    expect(patch.body.group_key).toBe('');
    expect(Object.keys(patch.body).sort()).toEqual(
      [
        'alias',
        'api_endpoint',
        'base_url',
        'brand_alias',
        'display_name',
        'group_key',
        'icon_type',
        'provider',
        'sort_order',
        'visibility_mode',
      ].sort(),
    );
    expect(page.service.state.models.find((m: any) => m.id === 1001).group_key).toBe('');
  });
});
