// The update page against the stand-in: a higher release is offered with its history, the same release is
// "已是最新版本", and a failed check says the update service cannot be reached.
import { describe, expect, it } from 'vitest';
import { tokenFor } from '@test/standIn';
import { adminPage } from '@test/adminPage';
import { until } from '@test/finders';
import ClientUpdate from './ClientUpdate';

const page = adminPage();

const text = () => document.querySelector('[data-testid="client-update"]')?.textContent ?? '';

describe('update page', { timeout: 120000 }, () => {
  it('offers a higher release with its download and history', async () => {
    const kept = page.service.state.settings.updateCheck;
    page.service.state.settings.updateCheck = {
      version: '0.2.0',
      date: '2026-03-01',
      body: '- 新增：批量导出',
      download_url: 'https://downloads.example/ambermoor-0.2.0.deb',
      history: [
        { version: '0.1.0', date: '2026-01-01', download_url: 'https://downloads.example/0.1.0.deb' },
      ],
    };
    try {
      await page.mount(<ClientUpdate />, await tokenFor(page.service));
      await until(() => text().includes('新版本 v0.2.0 发布'), 'the offer');
      expect(text()).toContain('已连接');
      expect(text()).toContain('批量导出');
      expect(text()).toContain('v0.1.0 (2026-01-01)');
      expect(text()).not.toContain('暂无新版本');
    } finally {
      page.service.state.settings.updateCheck = kept;
    }
  });

  it('says the client is up to date when the service has no higher release', async () => {
    await page.mount(<ClientUpdate />, await tokenFor(page.service));
    await until(() => page.shown.has('当前已是最新版本'), 'the answer');
    await until(() => text().includes('暂无新版本'), 'the empty state');
    expect(text()).not.toContain('新版本 v');
  });

  it('says the update service cannot be reached when the check fails', async () => {
    page.service.switches.set({ path: '/ambermoor/update/check', status: 500, detail: '失败' });
    await page.mount(<ClientUpdate />, await tokenFor(page.service));
    await until(() => page.shown.has('无法连接到更新服务器，请稍后再试'), 'the warning');
    expect(text()).toContain('未连接');
    expect(text()).not.toContain('暂无新版本');
  });
});
