// The statistics page against the stand-in: the seller's tasks load into the figures and the recent list,
// "刷新" reads them again, and a failed load says so.
import { describe, expect, it } from 'vitest';
import { click } from '@test/render';
import { tokenFor } from '@test/standIn';
import { adminPage } from '@test/adminPage';
import { button, flat, until } from '@test/finders';
import Statistics from './Statistics';

const page = adminPage();

const seed = (tasks: object[]) =>
  fetch(page.service.url + '/__stand-in/seed', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ tasks: tasks.map((t) => ({ username: 'seller', ...t })) }),
  });

/** The value of the statistic titled `title`. */
const figure = (title: string) =>
  flat(
    [...document.querySelectorAll('.ant-statistic')]
      .find((s) => s.querySelector('.ant-statistic-title')?.textContent === title)
      ?.querySelector('.ant-statistic-content')?.textContent,
  );

describe('statistics page', { timeout: 120000 }, () => {
  it('shows the loaded tasks and reads them again on refresh', async () => {
    await seed([
      { status: 'completed', costPoints: 12, productName: '保温杯' },
      { status: 'failed', costPoints: 0, productName: '帆布包' },
    ]);
    await page.mount(<Statistics />, await tokenFor(page.service));
    await until(() => figure('总任务数') === '2', 'the figures');
    expect(figure('成功率')).toBe('50%');
    expect(figure('总消耗翎币')).toBe('12');
    expect(document.querySelector('[data-testid="statistics-page"]')!.textContent).toContain('保温杯');

    await seed([{ status: 'completed', costPoints: 8 }]);
    await click(button('刷新'));
    await until(() => figure('总任务数') === '3', 'the refreshed figures');
    expect(figure('总消耗翎币')).toBe('20');
  });

  it('says that loading failed', async () => {
    page.service.switches.set({ path: '/tasks/list', status: 500, detail: '失败' });
    await page.mount(<Statistics />, await tokenFor(page.service));
    await until(() => page.shown.has('加载任务统计失败'), 'the failure');
    expect(figure('总任务数')).toBe('0');
  });
});
