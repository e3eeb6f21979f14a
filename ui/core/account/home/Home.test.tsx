// The home page against the stand-in: the seller's latest five tasks with what each cost, and
// "系统初始化" reading the task types and models again, keeping only the public models.
import { MemoryRouter } from 'react-router-dom';
import { describe, expect, it } from 'vitest';
import { click } from '@test/render';
import { tokenFor } from '@test/standIn';
import { adminPage } from '@test/adminPage';
import { button, until } from '@test/finders';
import { useStore } from '@core/session/store';
import Home from './Home';

const page = adminPage();

const mount = async () =>
  page.mount(
    <MemoryRouter>
      <Home />
    </MemoryRouter>,
    await tokenFor(page.service),
  );
const rows = () => [...document.querySelectorAll('[data-testid="recent-tasks"] > div')];

describe('home page', { timeout: 120000 }, () => {
  it('lists the latest five tasks with their cost', async () => {
    await fetch(page.service.url + '/__stand-in/seed', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({
        tasks: [1, 2, 3, 4, 5, 6].map((n) => ({ username: 'seller', costPoints: n, status: 'completed' })),
      }),
    });
    await mount();
    await until(() => rows().length > 0, 'the tasks');
    expect(rows().map((r) => r.textContent!.replace(/^.*任务 #\d+/, ''))).toEqual(
      [6, 5, 4, 3, 2].map((n) => ` - ${n}翎币`),
    );
  });

  it('reinitializes the task types and the public models', async () => {
    useStore.getState().setModelConfigs([]);
    await mount();
    await click(button('系统初始化'));
    await until(() => page.toasted('系统初始化完成'), 'the reinitialization');
    const models = useStore.getState().modelConfigs;
    expect(models.length).toBeGreaterThan(0);
    expect(models.filter((m) => m.visibility_mode === 'private')).toEqual([]);
    expect(page.toasts()[0]).toMatch(
      new RegExp(`^系统初始化完成：${models.length} 个公开模型，\\d+ 个任务类型$`),
    );
  });
});
