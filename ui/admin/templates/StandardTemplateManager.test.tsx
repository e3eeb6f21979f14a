// The standard prompt-template page against the stand-in, signed in as the administrator: editing a
// template saves it, and deleting a block's default template warns first and then says that the block has
// no default.
import { describe, expect, it } from 'vitest';
import { click, typeInto } from '@test/render';
import StandardTemplateManager from './StandardTemplateManager';
import { adminPage } from '@test/adminPage';
import { button, until } from '@test/finders';

const page = adminPage();

const byId = (id: string) => document.querySelector(`[data-testid="${id}"]`);
const template = (id: number) =>
  (page.service.state.promptTemplateFunctions as any[]).flatMap((f) => f.templates).find((t) => t.id === id);

async function openBlock(id: number) {
  await page.mount(<StandardTemplateManager />);
  await until(() => !!byId(`block-${id}`), 'the blocks');
  await click(byId(`block-${id}`));
}

describe('standard template page', { timeout: 120000 }, () => {
  it('saves an edited template', async () => {
    await openBlock(1);
    await until(() => !!byId('template-ops-11'), 'the templates');
    await click(button('编辑', byId('template-ops-11')!));
    await until(() => !!byId('template-editor'), 'the editor');
    await typeInto(byId('template-editor')!.querySelector('[id="description"]'), '绘图引擎的通用模板');
    const modal = [...document.querySelectorAll('.ant-modal')].find((m) =>
      m.contains(byId('template-editor')),
    )!;
    await click(modal.querySelector('.ant-modal-footer .ant-btn-primary'));
    await until(() => document.body.textContent!.includes('模板更新成功'), 'the save');
    expect(template(11).description).toBe('绘图引擎的通用模板');
  });

  it('warns before deleting the default template and then says the block has none', async () => {
    await openBlock(2);
    await until(() => !!byId('template-ops-21'), 'the templates');
    expect(byId('no-default-template')).toBeNull();
    await click(button('删除', byId('template-ops-21')!));
    await until(() => !!document.querySelector('.ant-popconfirm'), 'the confirmation');
    expect(document.querySelector('.ant-popconfirm')!.textContent).toContain('删除后该功能块没有默认模板');
    await click(button('删除', document.querySelector('.ant-popconfirm')!));
    await until(() => !byId('template-ops-21'), 'the deletion');
    expect(template(21)).toBeUndefined();
    await until(() => !!byId('no-default-template'), 'the warning');
    expect(byId('no-default-template')!.textContent).toContain('该功能块没有默认模板');
  });
});
