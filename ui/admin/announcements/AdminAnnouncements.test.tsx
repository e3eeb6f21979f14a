// The announcement page against the stand-in, signed in as the administrator: three selected deletes with
// one failing, all failing, an editor kept open on a reply without success, and markup shown as text.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { click, typeInto } from '@test/render';
import { adminApi } from '@core/service/api/admin';
import AdminAnnouncements from './AdminAnnouncements';
import { adminPage } from '@test/adminPage';
import { until, buttonStarting as button } from '@test/finders';

const page = adminPage();

const heard = vi.fn();

beforeEach(() => {
  page.service.state.announcements = [1, 2, 3].map((id) => ({
    id,
    title: id === 3 ? '<img src=x onerror=alert(1)>' : `公告${id}`,
    content: '内容',
    level: 'info',
    type: 'public',
    active: true,
    is_active: true,
    createdAt: `2026-01-0${id}T00:00:00Z`,
  }));
  page.service.state.adminAlerts = [];
  window.addEventListener('amqk-announcement-changed', heard);
});
afterEach(() => {
  window.removeEventListener('amqk-announcement-changed', heard);
  heard.mockReset();
});

async function mount() {
  await page.mount(<AdminAnnouncements />);
  await until(() => !!document.querySelector('[data-testid="announcement-title-3"]'), 'the list');
}

/** The service refuses the deletes of the announcements under `path` with "失败". */
function failDeletesOf(path: string) {
  page.service.switches.set({ path, method: 'DELETE', status: 500, detail: '失败' });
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
    failDeletesOf('/admin/announcements/2');
    page.service.state.requests.length = 0;
    await deleteAllSelected();
    await until(() => page.toasted('已删除 2/3 条'), 'the outcome');
    expect(
      page.service.state.requests.filter((r: any) => r.method === 'DELETE').map((r: any) => r.path),
    ).toEqual(['/admin/announcements/3', '/admin/announcements/2', '/admin/announcements/1']);
    expect(heard).toHaveBeenCalledTimes(1);
    await until(() => !document.body.textContent!.includes('已选'), 'the cleared selection');
    expect(page.service.state.announcements.map((a: any) => a.id)).toEqual([2]);
  });

  it('fires nothing when every delete fails', async () => {
    await mount();
    failDeletesOf('/admin/announcements/');
    await deleteAllSelected();
    await until(() => page.toasted('已删除 0/3 条'), 'the outcome');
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
    await until(() => page.toasted('操作失败'), 'the failure');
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
