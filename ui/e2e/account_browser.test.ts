// The account side in real Chromium against the stand-in, which serves the built interface: a top-up paid
// by the link its shown QR code holds, the administrator's announcements, alerts and a task-queue restart
// from the status chip, and the account page's identifier set once and password change.
import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import jsQR from 'jsqr';
import { type Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { decodePng } from '../../tests/service/lib/png.mjs';
import { type StandInService } from './standIn';
import { seedResultsTask } from './support/zipChecks';
import { chromiumSuite, setCurrentShop, signInWithForm, toast } from './support/browserPage';

const REPO = resolve(__dirname, '../..');
const ARTIFACTS = join(REPO, 'test-artifacts');

type Service = StandInService & { seed(lists: unknown): void };

const suite = chromiumSuite<Service>('account');
const settings = () => suite.service.state.settings as Record<string, unknown>;

/** A signed-in page on the shop list. */
async function signIn(username: string, password: string): Promise<Page> {
  const context = await suite.newContext({ viewport: { width: 1440, height: 900 }, locale: 'zh-CN' });
  const page = await context.newPage();
  await signInWithForm(page, suite.service, username, password);
  return page;
}

/** The page with a current shop, on "/home". */
async function enterShop(page: Page): Promise<Page> {
  await setCurrentShop(page, { id: 1, name: '旗舰店', rootPath: '/tmp/amq-shop' });
  await page.goto(`${suite.service.url}/home`);
  await page.getByTestId('home-page').waitFor();
  return page;
}

const signedIn = async (username: string, password: string) => enterShop(await signIn(username, password));

const resourcePackTag = (page: Page) => page.locator('.ant-tag').filter({ hasText: '资源包:' }).first();

describe('recharge', () => {
  it('pays a top-up by the link of the shown QR code and sees the points arrive', async () => {
    const page = await signedIn('seller', 'seller123');
    await expect.poll(() => resourcePackTag(page).textContent()).toBe('资源包: 0');
    await page.getByTestId('recharge-chip').click();
    const dialog = page.getByRole('dialog', { name: /充值/ });
    // The yearly card leads with what a year costs, not the plan's absent monthly price.
    const yearly = dialog.getByTestId('plan-card').filter({ hasText: '包年' });
    await expect.poll(() => yearly.textContent()).toContain('¥ 999 / 年');
    expect(await yearly.textContent()).not.toContain('¥ 0');
    await dialog.getByTestId('plan-card').first().click();
    await expect.poll(() => dialog.getByTestId('topup-payable').textContent()).toContain('¥99.00');
    // A 1 % rate takes 1.0 % off.
    expect(await dialog.getByTestId('topup-panel').textContent()).toContain('优惠 1.0%');
    await dialog.getByRole('button', { name: '¥200' }).click();
    await expect.poll(() => dialog.getByTestId('topup-payable').textContent()).toContain('¥198.00');
    await dialog.getByRole('button', { name: '立即购买' }).click();
    const img = dialog.locator('img[alt="pay-qr"]');
    await img.waitFor();
    await expect.poll(() => img.evaluate((el) => (el as HTMLImageElement).naturalWidth)).toBeGreaterThan(0);
    const order = (suite.service.state.orders as Array<{ orderNo: string; id: number; amount: number }>).at(
      -1,
    )!;
    expect(order.amount).toBe(198);

    // The pixels the page shows hold the order's pay link.
    const shot = decodePng(await img.screenshot());
    const code = jsQR(new Uint8ClampedArray(shot.data), shot.width, shot.height);
    expect(code?.data).toBe(`${suite.service.url}/api/v1/orders/pay/${order.orderNo}`);
    mkdirSync(ARTIFACTS, { recursive: true });
    await page.screenshot({ path: join(ARTIFACTS, 'account-browser-recharge.png') });

    await expect
      .poll(() =>
        (suite.service.state.events as { listenerCount(e: string): number }).listenerCount(
          `payment:${order.orderNo}`,
        ),
      )
      .toBe(1);
    expect((await fetch(code!.data)).status).toBe(200);
    await expect.poll(() => toast(page, '付款已到账！订阅/资源包已开通 🎉').count()).toBe(1);
    await expect.poll(() => dialog.isVisible()).toBe(false);
    await expect.poll(() => resourcePackTag(page).textContent()).toBe('资源包: 5,000');
  });
});

describe('administrator', () => {
  it('sees one banner, the alert tab, keeps "全部标为已读" across a reload and restarts the task queue', async () => {
    suite.service.seed({
      announcements: [
        {
          id: 21,
          title: '春节放假安排',
          content: '2 月 1 日起\n客服暂停',
          level: 'info',
          createdAt: new Date().toISOString(),
        },
      ],
      adminAlerts: [
        {
          id: 31,
          title: 'Worker 掉线',
          content: 'worker-2 无响应',
          level: 'error',
          createdAt: new Date().toISOString(),
        },
      ],
    });
    const report = structuredClone(settings().systemStatus) as Record<string, any>;
    report.overall = 'error';
    report.summary = '任务队列离线';
    report.checks.celery = { status: 'error', label: '任务队列', message: 'Celery Worker 无活跃进程' };
    settings().systemStatus = report;

    // The announcement pops once, right after signing in; the alert never pops.
    const page = await signIn('admin', 'admin123');
    await expect.poll(() => page.getByTestId('announcement-banner').textContent()).toContain('春节放假安排');
    expect(await page.getByTestId('announcement-banner').count()).toBe(1);
    await enterShop(page);
    await page.waitForTimeout(1000);
    expect(await page.getByTestId('announcement-banner').count()).toBe(0);
    await page.getByTestId('notification-bell').click();
    const drawer = page.locator('.ant-drawer');
    await expect.poll(() => drawer.textContent()).toContain('系统有 1 条管理员告警，请及时处理');
    await drawer.getByRole('tab', { name: /告警/ }).click();
    await expect.poll(() => drawer.getByText('Worker 掉线').filter({ visible: true }).count()).toBe(1);
    await drawer.getByRole('button', { name: '全部标为已读' }).click();
    await expect.poll(() => drawer.getByText('条未读').count()).toBe(0);

    await page.reload();
    await page.getByTestId('home-page').waitFor();
    await page.waitForTimeout(1000);
    expect(await page.getByTestId('announcement-banner').count()).toBe(0);
    expect(await page.locator('[data-testid="notification-bell"] .ant-badge-count').count()).toBe(0);

    // The chip, the warning that shows once, and the restart of the task queue after its confirmation.
    await page.getByTestId('system-status-chip').click();
    await expect
      .poll(() => page.locator('.ant-modal-confirm-title', { hasText: '任务调度器异常' }).count())
      .toBe(1);
    await page.getByRole('button', { name: '我知道了' }).click();
    await expect
      .poll(() => page.getByTestId('system-status-chip').textContent())
      .toContain('⚠ 系统·任务队列离线');
    const row = page.getByTestId('status-check-celery');
    await row.getByRole('button', { name: '重启' }).click();
    await page.getByRole('button', { name: '确认重启' }).click();
    await expect
      .poll(() =>
        page.locator('.ant-modal-confirm-title', { hasText: '任务队列 (Celery) 重启请求已发送' }).count(),
      )
      .toBe(1);
    expect(suite.service.state.systemActions).toEqual(['restart:celery']);
    await page.getByRole('button', { name: '关闭' }).last().click();
    await expect.poll(() => page.getByTestId('system-status-chip').textContent()).toContain('系统正常');
    await page.screenshot({ path: join(ARTIFACTS, 'account-browser-status.png') });
  });
});

describe('what a seller reads', () => {
  /** Texts of the toasts, notices and empty states shown now. */
  const shownTexts = (page: Page) =>
    page
      .locator('.ant-message-notice, .ant-alert, .ant-empty-description, .ant-notification-notice')
      .allTextContents();
  // English of the service or the transport: two Latin words in a row ("Not Found", "Network Error").
  const ENGLISH = /[A-Za-z]{2,} [A-Za-z]{2,}/;

  it.each([
    ['401', { unauthorized: true }],
    ['404', { status: 404, detail: 'Not Found' }],
    ['500', { status: 500, detail: 'Internal Server Error' }],
    ['lost-connection', { drop: true }],
  ])('shows only Chinese error texts on a %s failure', async (_name, rule) => {
    const page = await signedIn('seller', 'seller123');
    const { taskId } = seedResultsTask(suite.service);
    // The signed-in page is left first: a request of its own meeting the failure would end the session
    // before the visit, which then never shows its text.
    await page.goto('about:blank');
    suite.service.switches.set(
      ['/tasks/', '/exports', '/ambermoor/update', '/orders/create'].map((path) => ({ path, ...rule })),
    );
    const seen: string[] = [];
    // A text the visit must show is waited for from before the visit starts, so a short toast is read
    // while it is on screen even on a busy machine.
    const visit = async (path: string, until: () => Promise<unknown>, expected?: string) => {
      const appeared = expected
        ? page
            .getByText(expected)
            .first()
            .waitFor({ timeout: 30000 })
            .then(() => shownTexts(page))
        : undefined;
      await page.goto(`${suite.service.url}${path}`);
      await until();
      if (appeared) {
        seen.push(...(await appeared));
        return;
      }
      await expect.poll(async () => (await shownTexts(page)).length).toBeGreaterThan(0);
      seen.push(...(await shownTexts(page)));
    };
    await visit(
      `/results?taskId=${taskId}`,
      () => page.getByTestId('results-page').or(page.getByTestId('login-submit')).first().waitFor(),
      'unauthorized' in rule ? '登录已过期' : undefined,
    );
    if ('unauthorized' in rule) {
      // The expired session goes back to the sign-in page with the service's own warning.
      await page.getByTestId('login-submit').waitFor();
      expect(seen.join('\n')).toContain('登录已过期');
    } else {
      await visit('/client-update', () => page.getByText('未连接').waitFor());
      expect(await page.getByTestId('client-update').textContent()).not.toContain('已是最新版本');
      await visit('/export-manager', () => page.getByTestId('export-manager').waitFor());
    }
    expect(seen.length).toBeGreaterThan(0);
    for (const text of seen) {
      expect(text).toMatch(/[\u4e00-\u9fff]/);
      expect(text).not.toMatch(ENGLISH);
    }
  });

  it('names a task that does not exist, where an export went, and that /dev needs an administrator', async () => {
    const page = await signedIn('seller', 'seller123');
    await page.goto(`${suite.service.url}/results?taskId=999999`);
    await page.getByText('未找到任务 #999999：它不存在，或不属于当前账号').first().waitFor();
    expect(await page.getByText('暂无结果路径').count()).toBe(0);

    const { taskId } = seedResultsTask(suite.service);
    await page.goto(`${suite.service.url}/export-manager`);
    const row = page
      .locator('tr')
      .filter({ hasText: String(taskId) })
      .first();
    await row.getByRole('button', { name: '导出' }).click();
    await page.getByRole('button', { name: '开始导出' }).click();
    await toast(page, '导出任务已提交').waitFor();
    const record = page.locator('tr').filter({ hasText: `task_${taskId}_export.zip` });
    await expect
      .poll(async () => {
        await page.getByRole('button', { name: /刷新/ }).first().click();
        return record.getByText('已完成').count();
      })
      .toBe(1);
    await record.getByRole('button', { name: '打开' }).click();
    const info = page.locator('.ant-modal-confirm').filter({ hasText: '导出文件的位置' });
    await expect
      .poll(() => info.textContent())
      .toContain(`「task_${taskId}_export.zip」 由服务生成，保存在服务端的导出目录中`);

    await page.goto(`${suite.service.url}/dev`);
    await page.getByText('需要管理员权限').first().waitFor();
    expect(await page.getByText('加载自动开发状态失败').count()).toBe(0);
  });
});

describe('account settings', () => {
  it('adds an e-mail address once, then shows it locked, and stays signed in after a password change', async () => {
    const seller = (suite.service.state.users as Array<{ username: string; email: string }>).find(
      (u) => u.username === 'seller',
    )!;
    seller.email = '';
    const page = await signedIn('seller', 'seller123');
    await page.getByTestId('user-block').click();
    await page.getByText('账户设置').click();
    await page.waitForURL(`${suite.service.url}/account`);
    const emailField = page.getByPlaceholder('请输入邮箱地址(只能填一次,确认后不可更改)');
    await emailField.fill('admin@example.test');
    await expect.poll(() => page.getByText('该邮箱已被注册').count()).toBeGreaterThan(0);
    expect(await page.getByRole('button', { name: '保存修改' }).isDisabled()).toBe(true);
    await emailField.fill('shop-owner@example.test');
    await expect.poll(() => page.getByRole('button', { name: '保存修改' }).isEnabled()).toBe(true);
    await page.getByRole('button', { name: '保存修改' }).click();
    await expect.poll(() => toast(page, '邮箱已完善').count()).toBe(1);
    expect(seller.email).toBe('shop-owner@example.test');
    await expect.poll(() => page.getByText('邮箱（账户号，已确认不可更改）').count()).toBe(1);
    expect(
      await page
        .locator('input[disabled]')
        .evaluateAll((els) => els.map((e) => (e as HTMLInputElement).value)),
    ).toContain('shop-owner@example.test');

    const oldToken = await page.evaluate(() => localStorage.getItem('amq_token'));
    await page.getByPlaceholder('请输入当前密码').fill('seller123');
    await page.getByPlaceholder('请设置新密码（8-32位，含大小写字母和数字）').fill('Seller2026x');
    await expect.poll(() => page.getByTestId('account-password-strength').textContent()).toContain('强');
    await page.getByPlaceholder('请再次输入新密码').fill('Seller2026x');
    await page.getByRole('button', { name: '修改密码' }).click();
    await expect.poll(() => toast(page, '密码修改成功').count()).toBe(1);
    const newToken = await page.evaluate(() => localStorage.getItem('amq_token'));
    expect(newToken).not.toBe(oldToken);
    await page.reload();
    await page.getByTestId('account-settings').waitFor();
    expect(new URL(page.url()).pathname).toBe('/account');
    const me = await page.evaluate(async () => {
      const r = await fetch('/api/v1/auth/me', {
        headers: { Authorization: 'Bearer ' + localStorage.getItem('amq_token') },
      });
      return r.status;
    });
    expect(me).toBe(200);
  });
});
