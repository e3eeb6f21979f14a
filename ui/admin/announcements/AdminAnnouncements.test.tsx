// The announcement page against the stand-in, signed in as the administrator: three selected deletes with
// one failing, all failing, an editor kept open on a reply without success, and markup shown as text.
import { App as AntApp, ConfigProvider } from 'antd';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { click, render, settle, typeInto, type Rendered } from '@test/render';
import { startStandIn, tokenFor, type StandIn } from '@test/standIn';
import { adminApi } from '@core/service/api/admin';
import AdminAnnouncements from './AdminAnnouncements';

let service: StandIn;
let view: Rendered | null = null;
let adminToken = '';
const heard = vi.fn();

beforeAll(async () => {
  service = await startStandIn();
  adminToken = await tokenFor(service, 'admin', 'admin123');
});
afterAll(() => service.close());
beforeEach(() => {
  service.state.announcements = [1, 2, 3].map((id) => ({
    id,
    title: id === 3 ? '<img src=x onerror=alert(1)>' : `公告${id}`,
    content: '内容',
    level: 'info',
    type: 'public',
    active: true,
    is_active: true,
    createdAt: `2026-01-0${id}T00:00:00Z`,
  }));
  service.state.adminAlerts = [];
  window.addEventListener('amqk-announcement-changed', heard);
});
afterEach(async () => {
  window.removeEventListener('amqk-announcement-changed', heard);
  heard.mockReset();
  watcher.disconnect();
  shown.clear();
  service.switches.reset();
  vi.restoreAllMocks();
  await view?.unmount();
  view = null;
  document.body.innerHTML = '';
});

const until = async (check: () => boolean, what: string) => {
  const deadline = Date.now() + 60000;
  while (!check() && Date.now() < deadline) await settle(20);
  if (!check()) throw new Error('timed out waiting for ' + what);
};
const shown = new Set<string>();
const watcher = new MutationObserver(() => {
  for (const n of document.querySelectorAll('.ant-message-notice')) shown.add(n.textContent ?? '');
});
const toasted = (t: string) => [...shown].some((s) => s.includes(t));
const flat = (s: string | null | undefined) => (s ?? '').replace(/\s/g, '');
const button = (label: string, root: ParentNode = document) =>
  [...root.querySelectorAll('button')].find((b) =>
    flat(b.textContent).startsWith(label),
  ) as HTMLButtonElement;

async function mount() {
  watcher.observe(document.body, { childList: true, subtree: true, characterData: true });
  localStorage.setItem('amq_token', adminToken);
  view = await render(
    <ConfigProvider>
      <AntApp>
        <AdminAnnouncements />
      </AntApp>
    </ConfigProvider>,
  );
  await until(() => !!document.querySelector('[data-testid="announcement-title-3"]'), 'the list');
}

async function deleteAllSelected() {
  for (const box of document.querySelectorAll('.ant-table-tbody .ant-checkbox-input')) await click(box);
  await until(() => document.body.textContent!.includes('已选 3 项'), 'the selection');
  await click(button('删除选中'));
  await until(() => !!document.querySelector('.ant-modal-confirm'), 'the confirmation');
  expect(document.querySelector('.ant-modal-confirm')!.textContent).toContain('确定删除选中的 3 条公告？');
  await click(document.querySelector('.ant-modal-confirm .ant-btn-primary'));
}

describe('announcement page', { timeout: 120000 }, () => {
  it('shows markup in a title as text', async () => {
    await mount();
    const title = document.querySelector('[data-testid="announcement-title-3"]')!;
    expect(title.textContent).toContain('<img src=x onerror=alert(1)>');
    expect(title.querySelector('img')).toBeNull();
  });

  it('deletes three one by one, one failing: "已删除 2/3 条", the event, the selection cleared', async () => {
    await mount();
    service.switches.set({ path: '/admin/announcements/2', method: 'DELETE', status: 500, detail: '失败' });
    service.state.requests.length = 0;
    await deleteAllSelected();
    await until(() => toasted('已删除 2/3 条'), 'the outcome');
    expect(service.state.requests.filter((r: any) => r.method === 'DELETE').map((r: any) => r.path)).toEqual([
      '/admin/announcements/3',
      '/admin/announcements/2',
      '/admin/announcements/1',
    ]);
    expect(heard).toHaveBeenCalledTimes(1);
    await until(() => !document.body.textContent!.includes('已选'), 'the cleared selection');
    expect(service.state.announcements.map((a: any) => a.id)).toEqual([2]);
  });

  it('fires nothing when every delete fails', async () => {
    await mount();
    service.switches.set({ path: '/admin/announcements/', method: 'DELETE', status: 500, detail: '失败' });
    await deleteAllSelected();
    await until(() => toasted('已删除 0/3 条'), 'the outcome');
    expect(heard).not.toHaveBeenCalled();
  });

  it('keeps the editor open with its text on a reply without success', async () => {
    await mount();
    const create = vi.spyOn(adminApi, 'createAnnouncement').mockResolvedValue({});
    await click(button('新建公告'));
    await until(() => !!document.querySelector('[data-testid="announcement-editor"]'), 'the editor');
    const editor = document.querySelector('[data-testid="announcement-editor"]')!;
    await typeInto(editor.querySelector('[id="title"]'), '维护通知');
    await typeInto(editor.querySelector('[id="content"]'), '今晚维护');
    await click(editor.closest('.ant-modal')!.querySelector('.ant-modal-footer .ant-btn-primary'));
    await until(() => toasted('操作失败'), 'the failure');
    expect(create).toHaveBeenCalledWith({
      title: '维护通知',
      content: '今晚维护',
      type: 'public',
      level: 'info',
      active: true,
    });
    expect(document.querySelector('[data-testid="announcement-editor"]')).not.toBeNull();
    expect((editor.querySelector('[id="content"]') as HTMLTextAreaElement).value).toBe('今晚维护');
    expect(heard).not.toHaveBeenCalled();
  });
});
