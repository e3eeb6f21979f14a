// The automation console against the stand-in: an administrator creates a run from the form, sees it in
// the list and stops it; a seller is told the page needs an administrator instead of a load failure.
import { describe, expect, it } from 'vitest';
import { click, typeInto } from '@test/render';
import { tokenFor } from '@test/standIn';
import { adminPage } from '@test/adminPage';
import { button, until } from '@test/finders';
import Dev, { ADMIN_ONLY_TEXT } from './Dev';

const page = adminPage();

describe('automation console', { timeout: 120000 }, () => {
  it('creates a run from the form, lists it and stops it', async () => {
    page.service.state.automationRuns = [];
    await page.mount(<Dev />);
    await until(() => !!document.querySelector('[data-testid="run-form"]'), 'the form');
    const form = document.querySelector('[data-testid="run-form"]')!;
    await typeInto(form.querySelector('[id="name"]'), '详情页自动开发');
    await typeInto(form.querySelector('[id="goal"]'), '拆成步骤');
    await click(button('创建运行'));
    await until(() => page.shown.has('自动开发运行已创建'), 'the create');
    expect(page.service.state.automationRuns).toMatchObject([
      { name: '详情页自动开发', triggerSource: 'manual', context: { goal: '拆成步骤' } },
    ]);

    await until(() => !!document.querySelector('[data-testid="run-1"]'), 'the new run');
    await click(button('查看', document.querySelector('[data-testid="run-1"]')!));
    await until(() => document.body.textContent!.includes('运行详情 #1'), 'the detail');
    await click(button('停止'));
    await until(() => page.shown.has('运行已停止'), 'the stop');
    expect(page.service.state.automationRuns[0].status).toBe('CANCELLED');
  });

  it('tells a seller that the page needs an administrator', async () => {
    await page.mount(<Dev />, await tokenFor(page.service));
    await until(() => page.shown.has(ADMIN_ONLY_TEXT), 'the refusal');
    expect(document.body.textContent).toContain('需要管理员权限');
    expect(page.toasted('加载自动开发状态失败')).toBe(false);
  });
});
