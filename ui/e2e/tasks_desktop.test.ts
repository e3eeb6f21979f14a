// The model system and task pages inside the real desktop host under Xvfb, against the stand-in: model
// persons generated and saved into the shop folder with their labels (also when the page is left
// mid-run), a task's results as one ZIP taken from where the web view saves a download and extracted by
// unzip, the caller's own call records, and a batch read from a JSON file followed to 100 %.
import { existsSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { readPngMetadata } from '../media/fileSystem/pngText';
import { PAGE_ORIGIN, waitFor } from './support/host';
import { IN_PAGE, pageScript } from './support/pageScript';
import type { WebDriverSession } from './support/webdriver';
import { checkResultsZip, seedResultsTask } from './support/zipChecks';
import { signedInHost } from './support/signedInHost';

const host = signedInHost({
  shop: { id: 5, name: '模特店' },
  configure: (state) =>
    (state.functionEntries = { ...state.functionEntries, model_library: { is_open_to_users: true } }),
});
const { shopRoot, state, filesIn, user } = host;

const { run, until } = pageScript(
  [
    IN_PAGE.byId,
    `const byText = (selector, text) =>
       [...document.querySelectorAll(selector)].find((e) => e.textContent.trim() === text);`,
    `const press = (el) => el && el.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));`,
    `const menuEntry = (label) =>
       [...document.querySelectorAll('[role="menuitem"]')].find((e) => e.textContent.trim() === label);`,
  ],
  30000,
);

/** Opens a side-menu entry (its group "电商快捷" first when it is closed) by a click, without a reload. */
async function openEntry(s: WebDriverSession, label: string, path: string) {
  await until(
    s,
    'the menu entry ' + label,
    `const entry = menuEntry(arguments[0]);
     if (entry) { entry.click(); return true; }
     byText('[role="menuitem"] span, .ant-menu-submenu-title span', '电商快捷')?.click();
     return false;`,
    [label],
  );
  await until(s, 'the page ' + path, 'return location.pathname === arguments[0]', [path]);
}

describe('the model system and task pages inside the desktop host', () => {
  it('generates 青年 and 轻熟 × 2 into 功能图/模特系统 with their labels, also when left mid-run', async () => {
    const s = host.session;
    const behaviour = state().taskBehaviour as { durationMs: number };
    behaviour.durationMs = 600000;
    try {
      await s.navigate(`${PAGE_ORIGIN}/home`);
      await openEntry(s, '模特系统', '/ecommerce/model-library');
      await until(s, 'the model page', "return byId('model-library-page')");
      await until(
        s,
        'two per age group',
        `press(byId('model-per-age').querySelector('.ant-select-selector, .ant-select-content, input'));
         byText('.ant-select-item-option', '2张')?.click();
         return byId('model-total').textContent === '4张';`,
      );
      const before = new Set((state().tasks as Map<number, unknown>).keys());
      const mine = () =>
        [...(state().tasks as Map<number, any>).values()].filter(
          (t) => !before.has(t.id) && t.taskType === 'model_library',
        );
      await run(s, "byId('model-generate').click()");
      await waitFor('four submissions', async () => (mine().length === 4 ? true : undefined), 30000);
      const shownImages = `return [...document.querySelectorAll('[data-testid="model-card"] img')]
         .filter((i) => i.complete && i.naturalWidth > 0).length`;
      const images = () => run<number>(s, shownImages);

      mine()[0].finishNow();
      await waitFor('one card', async () => ((await images()) === 1 ? true : undefined), 30000);
      mine()[1].finishNow();
      await waitFor('two cards', async () => ((await images()) === 2 ? true : undefined), 30000);
      await waitFor('two files', async () => (filesIn('功能图/模特系统').length === 2 ? true : undefined));

      await openEntry(s, '首页', '/home');
      const finishedAt = Date.now();
      mine()[2].finishNow();
      mine()[3].finishNow();
      // Away from the page, the poller asks about them once more.
      await waitFor('a poll after they finished', async () =>
        (state().requests as Array<{ path: string; at: number }>).some(
          (r) => r.path === '/tasks/batch-poll' && r.at > finishedAt,
        )
          ? true
          : undefined,
      );
      await openEntry(s, '模特系统', '/ecommerce/model-library');
      await waitFor(
        'four files',
        async () => (filesIn('功能图/模特系统').length === 4 ? true : undefined),
        40000,
      );
      await waitFor('four cards', async () => ((await images()) === 4 ? true : undefined), 30000);
      const metadata = filesIn('功能图/模特系统').map((n) =>
        readPngMetadata(readFileSync(join(shopRoot, '功能图/模特系统', n))),
      );
      expect(metadata.map((m) => m.ageLabel).sort()).toEqual(['轻熟-1', '轻熟-2', '青年-1', '青年-2'].sort());
      for (const m of metadata) expect(m).toMatchObject({ taskType: 'model_library', gender: '女' });
      await new Promise((r) => setTimeout(r, 6000));
      expect(filesIn('功能图/全能绘图')).toEqual([]);
      expect(filesIn('功能图/模特系统')).toHaveLength(4);
    } finally {
      behaviour.durationMs = 300;
    }
  });

  it('downloads a task’s results as one ZIP into the download folder, which unzip extracts', async () => {
    const s = host.session;
    const fixture = seedResultsTask(host.service);
    await s.navigate(`${PAGE_ORIGIN}/results?taskId=${fixture.taskId}`);
    await until(s, 'the results', "return byText('button span, button', '下载全部 (3)')");
    await run(s, "byText('button span, button', '下载全部 (3)').click()");
    await until(
      s,
      'the ZIP dialog',
      "const b = byText('.ant-modal button span, .ant-modal button', '下载 ZIP'); if (b) b.click(); return !!b;",
    );
    const candidates = [join(user.home, '新品.zip'), join(user.home, 'Downloads', '新品.zip')];
    const zip = await waitFor(
      'the downloaded ZIP',
      async () => candidates.find((p) => existsSync(p) && statSync(p).size > 0),
      30000,
    );
    // The web view writes the file in one go; wait until its size stands still.
    let size = -1;
    await waitFor('the ZIP written', async () => {
      const now = statSync(zip).size;
      const done = now === size;
      size = now;
      return done ? true : undefined;
    });
    checkResultsZip(zip, fixture);
  });

  it('lists only the caller’s call records, and follows a JSON batch to 100 %', async () => {
    const s = host.session;
    host.service.seed({
      tasks: [
        { username: 'seller', taskNo: 'SELLER-REC-1', taskType: 'drawing', costPoints: 10 },
        { username: 'admin', taskNo: 'ADMIN-REC-1', taskType: 'drawing', costPoints: 10 },
      ],
    });
    await s.navigate(`${PAGE_ORIGIN}/tasks`);
    await until(s, 'the records', "return byId('task-records')?.textContent.includes('SELLER-REC-1')");
    expect(await run<boolean>(s, "return byId('task-records').textContent.includes('ADMIN-REC-1')")).toBe(
      false,
    );

    const behaviour = state().taskBehaviour as { durationMs: number };
    behaviour.durationMs = 600000;
    try {
      await s.navigate(`${PAGE_ORIGIN}/batch-tasks`);
      await until(s, 'the batch page', "return byId('batch-tasks')");
      await run(s, "byText('[role=\"tab\"]', '提交批量任务').click()");
      await until(
        s,
        'the JSON entries',
        `const input = document.querySelector('input[type="file"]');
         if (!input) return false;
         if (!window.__fed) {
           const dt = new DataTransfer();
           dt.items.add(new File([arguments[0]], 'batch.json', { type: 'application/json' }));
           input.files = dt.files;
           input.dispatchEvent(new Event('change', { bubbles: true }));
           window.__fed = true;
         }
         return document.querySelectorAll('[data-testid="batch-entry"]').length === 2;`,
        [JSON.stringify([{ prompt: 'desk lamp', width: 1024, height: 1024 }, { prompt: 'tea cup' }])],
      );
      await run(
        s,
        `const field = document.querySelector('input[placeholder="例如：618促销主图批量生成"]');
         Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, '主机批量');
         field.dispatchEvent(new Event('input', { bubbles: true }));`,
      );
      await run(s, "byText('button span, button', '提交批量任务').click()");
      await waitFor('the batch', async () =>
        [...(state().batches as Map<number, { name?: string; taskIds: number[] }>).values()].length > 0
          ? true
          : undefined,
      );
      const batch = [...(state().batches as Map<number, { taskIds: number[] }>).values()].at(-1)!;
      await run(s, "byText('[role=\"tab\"]', '批量任务列表').click()");
      await until(
        s,
        'the batch card',
        `const card = [...document.querySelectorAll('[data-testid="batch-card"]')].find((c) => c.textContent.includes('主机批量'));
         if (!card) return false;
         const more = [...card.querySelectorAll('a')].find((a) => a.textContent === '查看详情');
         if (more) more.click();
         return !!card.querySelector('[data-testid="open-batch"]') || !more;`,
      );
      for (const id of batch.taskIds) state().tasks.get(id).finishNow();
      await until(
        s,
        '100 %',
        `const card = [...document.querySelectorAll('[data-testid="batch-card"]')].find((c) => c.textContent.includes('主机批量'));
         return card && card.textContent.includes('2/2 已完成') && card.textContent.includes('100%');`,
        [],
        40000,
      );
    } finally {
      behaviour.durationMs = 300;
    }
  });
});
