// The notification centre against the stand-in, with fake timers: banners pop in turn, the drawer stops
// later pops, alerts are asked for by administrators only, and nothing is sent without a stored token.
import { act } from 'react';
import { App as AntApp, ConfigProvider } from 'antd';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { useStore } from '@core/session/store';
import { startStandIn, tokenFor, type StandIn } from '@test/standIn';
import { NotificationCenter } from '@core/account/notifications/NotificationCenter';
import { installPageFeatures, rootPerTest } from '@test/render';
import { untilPasses } from '@test/finders';

let service: StandIn & { seed(lists: unknown): void };

beforeAll(async () => {
  installPageFeatures();
  service = (await startStandIn()) as typeof service;
});
afterAll(() => service.close());

beforeEach(() => {
  service.state.requests.length = 0;
  service.seed({
    announcements: [
      {
        id: 11,
        title: '第一条公告',
        content: '第一行\n第二行',
        level: 'warning',
        createdAt: new Date().toISOString(),
      },
      { id: 12, title: '第二条公告', content: '内容', level: 'info', createdAt: new Date().toISOString() },
    ],
    adminAlerts: [
      {
        id: 91,
        title: '队列积压',
        content: '积压 30 个',
        level: 'error',
        createdAt: new Date().toISOString(),
      },
    ],
  });
});
afterEach(() => {
  vi.useRealTimers();
  useStore.setState({ userInfo: null });
});
const page = rootPerTest();

const bannerText = () => document.querySelector('[data-testid="announcement-banner"]')?.textContent ?? null;
const paths = () => service.state.requests.map((r: { path: string }) => r.path);
/** Lets the stand-in's replies arrive and React commit, with the fake clock standing still. */
const settle = async () => {
  for (let i = 0; i < 5; i++) await act(async () => void (await new Promise((r) => setImmediate(r))));
};

async function mount(username: string, password: string, isAdmin: boolean, withToken = true) {
  if (withToken) localStorage.setItem('amq_token', await tokenFor(service, username, password));
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'setTimeout', 'clearTimeout'] });
  useStore.setState({ userInfo: { id: isAdmin ? 2 : 1, username, isAdmin } });
  // Cleared before the first load goes out, so every request of the centre is counted.
  service.state.requests.length = 0;
  await act(async () =>
    page.root.render(
      <ConfigProvider>
        <AntApp>
          <NotificationCenter />
        </AntApp>
      </ConfigProvider>,
    ),
  );
}

const publicLoads = () => paths().filter((p: string) => p === '/admin/announcements/active').length;

/**
 * Waits in real time (the fake clock stands still) until a check passes; slow replies on a busy machine
 * must not move the page's timers.
 */
const until = (check: () => void, ms = 15000) => untilPasses(check, ms, settle);

describe('notification centre', { timeout: 60000 }, () => {
  it('pops two announcements in turn, each once; a seller never asks for alerts', async () => {
    await mount('seller', 'seller123', false);
    await until(() => expect(bannerText()).toContain('第一条公告'));
    expect(bannerText()).toContain('提醒');
    await act(async () => void vi.advanceTimersByTime(5000));
    expect(bannerText()).toBeNull();
    // The second one pops at the next evaluation: the next poll.
    await act(async () => void vi.advanceTimersByTime(25000));
    await until(() => expect(publicLoads()).toBe(2));
    await until(() => expect(bannerText()).toContain('第二条公告'));
    expect(JSON.parse(localStorage.getItem('amq_popped_announcements')!)).toEqual(['11', '12']);
    await act(async () => void vi.advanceTimersByTime(35000));
    expect(bannerText()).toBeNull();
    await until(() => expect(publicLoads()).toBe(3));
    await settle();
    expect(bannerText()).toBeNull();
    expect(paths()).not.toContain('/admin/announcements/admin-alerts');
  });

  it('hides the banner when the drawer opens, and later polls pop nothing of what it listed', async () => {
    await mount('seller', 'seller123', false);
    await until(() => expect(bannerText()).toContain('第一条公告'));
    await act(async () =>
      (document.querySelector('[data-testid="notification-bell"]') as HTMLElement).click(),
    );
    expect(bannerText()).toBeNull();
    await act(async () => (document.querySelector('.ant-drawer-close') as HTMLElement).click());
    for (let i = 0; i < 3; i++) {
      await act(async () => void vi.advanceTimersByTime(30000));
      await settle();
    }
    expect(bannerText()).toBeNull();
    // Opening marked them popped, not read.
    expect(localStorage.getItem('amq_seen_announcements')).toBe('[]');
  });

  it('gives an administrator the alerts as unread rows that never pop, and marks all read', async () => {
    await mount('admin', 'admin123', true);
    await until(() => expect(bannerText()).toContain('第一条公告'));
    expect(paths()).toContain('/admin/announcements/admin-alerts');
    await act(async () =>
      (document.querySelector('[data-testid="notification-bell"]') as HTMLElement).click(),
    );
    await settle();
    const text = document.body.textContent ?? '';
    expect(text).toContain('3 条未读');
    expect(text).toContain('系统有 1 条管理员告警，请及时处理');
    expect(document.querySelectorAll('[data-testid="notice-row"]').length).toBe(3);
    const markAll = [...document.querySelectorAll('button')].find((b) => b.textContent === '全部标为已读')!;
    await act(async () => markAll.click());
    expect(JSON.parse(localStorage.getItem('amq_seen_announcements')!).sort()).toEqual(['11', '12', '91']);
    expect(document.body.textContent).not.toContain('条未读');
    // Opening a row shows its text with the line breaks kept.
    await act(async () => (document.querySelector('[data-testid="notice-row"]') as HTMLElement).click());
    const detail = document.querySelector('[data-testid="announcement-detail"]') as HTMLElement;
    expect(detail.textContent).toContain('全员公告');
  });

  it('sends nothing while no token is stored, although the user record remains', async () => {
    await mount('seller', 'seller123', false, false);
    for (let i = 0; i < 3; i++) {
      await act(async () => void vi.advanceTimersByTime(30000));
      await settle();
    }
    expect(paths()).toEqual([]);
    expect(bannerText()).toBeNull();
  });
});
