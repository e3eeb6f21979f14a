// The points page against the stand-in, signed in as the administrator: a batch where one call fails and
// one answers without success, and a recharge below the pack that sends the subtraction as given.
import { describe, expect, it, vi } from 'vitest';
import { click, typeInto } from '@test/render';
import { adminApi } from '@core/service/api/admin';
import AdminPointsManagement from './AdminPointsManagement';
import { adminPage } from '@test/adminPage';
import { until, buttonStarting as button } from '@test/finders';

const page = adminPage();

const rows = () => [...document.querySelectorAll('.ant-table-tbody tr.ant-table-row')] as HTMLElement[];

async function mount() {
  await page.mount(<AdminPointsManagement />);
  await until(() => rows().length >= 3, 'the accounts');
}

describe('points page', { timeout: 120000 }, () => {
  it('a batch counts a failed call and a reply without success as failed, and clears the selection', async () => {
    await mount();
    // Three seeded buyers (the administrator's own account would end this session).
    const ids = rows()
      .slice(2, 5)
      .map((r) => r.getAttribute('data-row-key')!);
    const real = adminApi.updateUserStatus;
    vi.spyOn(adminApi, 'updateUserStatus').mockImplementation(async (id, body) => {
      if (String(id) === ids[1]) throw new Error('down');
      if (String(id) === ids[2]) return { success: false };
      return real(id, body);
    });
    for (const r of rows().slice(2, 5)) await click(r.querySelector('.ant-checkbox-input'));
    await until(() => document.body.textContent!.includes('已选择 3 个账户'), 'the selection');
    await click(button('批量禁用'));
    await until(() => !!document.querySelector('.ant-modal-confirm'), 'the confirmation');
    expect(document.querySelector('.ant-modal-confirm')!.textContent).toContain(
      '确定要禁用选中的 3 个用户吗？',
    );
    await click(button('确认禁用', document.querySelector('.ant-modal-confirm')!));
    await until(() => page.toasted('操作完成：成功 1，失败 2'), 'the outcome');
    expect(vi.mocked(adminApi.updateUserStatus).mock.calls.map((c) => String(c[0]))).toEqual(ids);
    await until(() => !document.querySelector('[data-testid="account-batch-bar"]'), 'the cleared selection');
    const first = page.service.state.users.find((u: any) => String(u.id) === ids[0]);
    expect(first.status).toBe('disabled');
  });

  it('a recharge of −50 on a pack of 30 previews 0 and sends "subtract" 50', async () => {
    const seller = page.service.state.users.find((u: any) => u.username === 'seller');
    seller.points.resourcePack = 30;
    await mount();
    const row = document.querySelector(`[data-testid="account-ops-${seller.id}"]`)!;
    await click(button('充值', row));
    await until(() => !!document.querySelector('[data-testid="recharge-dialog"]'), 'the dialog');
    const delta = document.querySelector(
      '[data-testid="recharge-delta"] input, input[data-testid="recharge-delta"]',
    ) as HTMLInputElement;
    await typeInto(delta, '-50');
    const result = document.querySelector(
      '[data-testid="recharge-result"] input, input[data-testid="recharge-result"]',
    ) as HTMLInputElement;
    await until(() => result.value === '0', 'the previewed pack');
    expect(document.querySelector('[data-testid="recharge-floor"]')).not.toBeNull();
    page.service.state.requests.length = 0;
    await click(button('确认充值'));
    await until(
      () => page.service.state.requests.some((r: any) => r.path === '/admin/points/adjust'),
      'the request',
    );
    expect(page.service.state.requests.find((r: any) => r.path === '/admin/points/adjust').body).toEqual({
      userId: seller.id,
      action: 'subtract',
      amount: 50,
      remark: '充值 - seller',
    });
  });
});
