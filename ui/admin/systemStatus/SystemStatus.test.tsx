// The system-status page against the stand-in, signed in as the administrator: a whole restart schedules
// the status reload at 3 s and the health and status at 15 s; a clean-up answered without success opens
// "操作失败" with the reply's message and schedules nothing.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { click, settle } from '@test/render';
import SystemStatus from './SystemStatus';
import { adminPage } from '@test/adminPage';
import { button, until } from '@test/finders';

const page = adminPage();

afterEach(() => {
  page.service.state.settings.actionReplies = {};
});

const gets = (path: string) =>
  page.service.state.requests.filter((r: any) => r.method === 'GET' && r.path === path).length;

async function mount() {
  await page.mount(<SystemStatus />);
  await until(() => !!document.querySelector('[data-testid="health-card"]'), 'the page');
}

/** The page's own timers of these delays, caught as they are set. */
function catchTimers(delays: number[]) {
  const caught: Array<{ ms: number; run: () => void }> = [];
  const real = window.setTimeout.bind(window);
  vi.spyOn(window, 'setTimeout').mockImplementation(((fn: () => void, ms?: number, ...rest: unknown[]) => {
    if (ms !== undefined && delays.includes(ms)) {
      caught.push({ ms, run: fn });
      return 0;
    }
    return real(fn, ms, ...rest);
  }) as typeof window.setTimeout);
  return caught;
}

async function confirmIn(title: string) {
  await until(
    () => [...document.querySelectorAll('.ant-modal-confirm')].some((m) => m.textContent!.includes(title)),
    'the confirmation',
  );
  const dialog = [...document.querySelectorAll('.ant-modal-confirm')].find((m) =>
    m.textContent!.includes(title),
  )!;
  await click(button('确认', dialog));
}

describe('system status page', { timeout: 120000 }, () => {
  it('a whole restart reloads the status at 3 s and the health and status at 15 s', async () => {
    await mount();
    const caught = catchTimers([3000, 15000]);
    page.service.state.requests.length = 0;
    await click(button('重启后台'));
    await confirmIn('确认重启后台？');
    await until(() => caught.length === 3, 'the scheduled reloads');
    expect(page.service.state.systemActions.at(-1)).toBe('restart:all');
    expect(caught.map((c) => c.ms)).toEqual([3000, 15000, 15000]);
    for (const c of caught) c.run();
    await until(() => gets('/system/status') === 2 && gets('/system/cloud_health') === 1, 'the reloads');
  });

  it('a clean-up without success opens "操作失败" with its message and schedules nothing', async () => {
    page.service.state.settings.actionReplies = {
      'clear:garbage': { success: false, message: '磁盘忙，稍后再试' },
    };
    page.service.state.settings.systemStatus.checks.disk ??= { label: '磁盘', status: 'ok', message: '' };
    await mount();
    await until(() => !!document.querySelector('[data-testid="check-disk"]'), 'the disk card');
    const caught = catchTimers([3000, 15000]);
    await click(button('一键清理', document.querySelector('[data-testid="check-disk"]')!));
    await confirmIn('确认一键清理垃圾？');
    await until(
      () =>
        [...document.querySelectorAll('.ant-modal-confirm')].some(
          (m) => m.textContent!.includes('操作失败') && m.textContent!.includes('磁盘忙，稍后再试'),
        ),
      'the error dialog',
    );
    await settle(50);
    expect(caught).toEqual([]);
  });

  it('the disk card names missing figures, and a cleared cache says it was cleared', async () => {
    // The stand-in's disk check carries only a message: it read "undefined GB / undefined GB".
    page.service.state.settings.systemStatus.checks.disk = {
      label: '磁盘',
      status: 'ok',
      message: '可用 80%',
    };
    page.service.state.settings.actionReplies = {};
    await mount();
    await until(() => !!document.querySelector('[data-testid="check-disk"]'), 'the disk card');
    const disk = document.querySelector('[data-testid="check-disk"]')!.textContent!;
    expect(disk).not.toContain('undefined');
    expect(disk).toContain('未报告 / 未报告');
    expect(disk).not.toContain('已用百分比');

    await until(() => !!document.querySelector('[data-testid="check-redis"]'), 'the cache card');
    await click(button('清空', document.querySelector('[data-testid="check-redis"]')!));
    await confirmIn('确认清空');
    await until(() => document.body.textContent!.includes('redis-cache 已清理'), 'the success message');
    expect(page.service.state.systemActions.at(-1)).toBe('clear:redis-cache');
  });
});
