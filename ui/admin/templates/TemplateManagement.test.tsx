// The style-preset page against the stand-in: a built-in preset is read-only; a seller's save is refused
// by the page.service and the page shows its text.
import { beforeAll, describe, expect, it } from 'vitest';
import { click, typeInto } from '@test/render';
import { tokenFor } from '@test/standIn';
import TemplateManagement from './TemplateManagement';
import { adminPage } from '@test/adminPage';
import { button, until } from '@test/finders';

const page = adminPage();

beforeAll(() => {
  page.service.state.presets.push({
    id: 90,
    name: '系统风格',
    copyStructure: '固定',
    isSystem: true,
    width: 1024,
    height: 1024,
  });
});

async function mount(token: string) {
  await page.mount(<TemplateManagement />, token);
  await until(() => !!document.querySelector('[data-testid="preset-ops-90"]'), 'the list');
}

/** Opens a new preset's editor, fills its name and copy structure and saves it. */
async function savePreset(name: string, copyStructure: string) {
  await click(button('新建模板'));
  await until(() => !!document.querySelector('[data-testid="preset-editor"]'), 'the editor');
  const editor = document.querySelector('[data-testid="preset-editor"]')!;
  await typeInto(editor.querySelector('[id="name"]'), name);
  await typeInto(editor.querySelector('[id="copyStructure"]'), copyStructure);
  await click(button('保存'));
}

describe('style-preset page', { timeout: 120000 }, () => {
  it('offers a built-in preset neither edit nor delete', async () => {
    await mount(await tokenFor(page.service, 'admin', 'admin123'));
    const ops = document.querySelector('[data-testid="preset-ops-90"]')!;
    expect(button('编辑', ops).disabled).toBe(true);
    expect(button('删除', ops)).toBeUndefined();
    const own = document.querySelector('[data-testid="preset-ops-1"]')!;
    expect(button('编辑', own).disabled).toBe(false);
  });

  it("shows the refusal of a seller's save", async () => {
    await mount(await tokenFor(page.service));
    await savePreset('卖家风格', '品牌+卖点');
    await until(() => page.shown.size > 0, 'the refusal');
    expect(page.service.state.presets.some((p: any) => p.name === '卖家风格')).toBe(false);
    expect([...page.shown]).toEqual(['需要管理员权限']);
  });

  it('an administrator creates a preset and edits one: both saves reach the service', async () => {
    await mount(await tokenFor(page.service, 'admin', 'admin123'));
    await savePreset('夏日清爽', '季节+卖点');
    await until(() => page.shown.has('创建成功'), 'the create');
    const made = page.service.state.presets.find((p: any) => p.name === '夏日清爽');
    expect(made).toMatchObject({ copyStructure: '季节+卖点', isSystem: false });

    await until(() => !document.querySelector('[data-testid="preset-editor"]'), 'the editor to close');
    await until(() => !!document.querySelector(`[data-testid="preset-ops-${made.id}"]`), 'the new row');
    await click(button('编辑', document.querySelector(`[data-testid="preset-ops-${made.id}"]`)!));
    await until(() => !!document.querySelector('[data-testid="preset-editor"]'), 'the edit dialog');
    const editor = document.querySelector('[data-testid="preset-editor"]')!;
    expect((editor.querySelector('[id="name"]') as HTMLInputElement).value).toBe('夏日清爽');
    await typeInto(editor.querySelector('[id="copyStructure"]'), '季节+卖点+场景');
    await click(button('保存'));
    await until(() => page.shown.has('更新成功'), 'the update');
    expect(page.service.state.presets.find((p: any) => p.id === made.id).copyStructure).toBe(
      '季节+卖点+场景',
    );
  });
});
