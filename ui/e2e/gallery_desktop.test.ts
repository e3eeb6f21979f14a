// The media library inside the real desktop host under Xvfb (WebKitWebDriver), against the stand-in on the
// address compiled into the desktop build: a finished drawing with a Chinese prompt is saved by the global
// poller into the shop, the open "功能库" shows its card and its metadata, the file on disk carries the
// text chunks, dragging the card onto a folder card moves the file on disk, and deleting an image set
// removes its members and then its manifest.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { readPngMetadata } from '@media/fileSystem/pngText';
import {
  screenshotKeeper,
  PAGE_ORIGIN,
  invokeInPage,
  openSignInForm,
  submitSignInForm,
  waitFor,
} from './support/host';
import { IN_PAGE, pageScript } from './support/pageScript';
import { solidPng } from './support/png';
import { desktopHost } from './support/signedInHost';

const PROMPT = '一只白色保温杯，放在木质桌面上，柔和的晨光';

const host = desktopHost({ configure: (state) => (state.taskBehaviour.durationMs = 200) });
const shopRoot = join(host.user.root, '桌面 店铺');

const { run, until } = pageScript(
  [
    IN_PAGE.setValue,
    IN_PAGE.byPlaceholder,
    `const card = (name) => document.querySelector('[data-testid="gallery-card"][data-name="' + name + '"]');`,
    `const cards = () => [...document.querySelectorAll('[data-testid="gallery-card"]')].map((c) => c.dataset.name);`,
    IN_PAGE.openDialog,
    `const buttonIn = (scope, text) => [...scope.querySelectorAll('button')].find((b) => b.textContent.replace(/\\s/g, '') === text);`,
  ],
  30000,
);

const keepScreenshot = screenshotKeeper('gallery-desktop');

const drawingFolder = () => join(shopRoot, '功能图', '全能绘图');
const pngsIn = (dir: string) => (existsSync(dir) ? readdirSync(dir).filter((n) => n.endsWith('.png')) : []);

describe('the media library inside the desktop host', () => {
  it('saves a finished drawing through the poller and shows it with its metadata in "功能库"', async () => {
    const s = host.session;
    await openSignInForm(s);
    await submitSignInForm(s);
    await until(s, 'the shop list', "return location.pathname === '/projects'");
    expect(await invokeInPage(s, 'create_project_structure', { root_path: shopRoot })).toEqual({ ok: null });
    mkdirSync(join(drawingFolder(), '归档'), { recursive: true });

    // A drawing task of this seller, finished at the service, that no page has saved.
    const token = await s.execute<string>("return localStorage.getItem('amq_token')");
    const submitted = await fetch(`${host.service.url}/api/v1/tasks/drawing`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
      body: JSON.stringify({ prompt: PROMPT, taskType: 'drawing', width: 320, height: 240 }),
    });
    const { task_id: taskId } = await submitted.json();
    await s.execute(
      `localStorage.setItem('amq_current_project', JSON.stringify({ id: 1, name: '桌面店', rootPath: arguments[0] }));
       localStorage.setItem('amq_projects', JSON.stringify([{ id: 1, userId: 1, name: '桌面店', platform: 'taobao', category: '', rootPath: arguments[0], createdAt: '', updatedAt: '' }]));
       localStorage.setItem('amq_running_tasks', JSON.stringify([{ id: arguments[1], taskNo: 'RT-' + arguments[1], taskType: 'drawing', prompt: arguments[2], status: 'queued', submittedAt: Date.now() }]));`,
      [shopRoot, taskId, PROMPT],
    );
    await s.navigate(`${PAGE_ORIGIN}/gallery`);
    await until(s, 'the gallery page', "return document.body.innerText.includes('浏览各功能生成的图片')");
    await until(s, 'the folder card', 'return document.querySelector(\'[data-testid="gallery-folder"]\')');

    await waitFor(
      'the saved picture on disk',
      async () => (pngsIn(drawingFolder()).length === 1 ? true : undefined),
      40000,
    );
    const [saved] = pngsIn(drawingFolder());
    await until(s, 'its card in the open gallery', 'return card(arguments[0])', [saved]);
    await keepScreenshot(s, 'saved-card');

    // The picture on disk carries the prompt and the task type as text chunks that pngcheck accepts.
    const bytes = readFileSync(join(drawingFolder(), saved));
    expect(readPngMetadata(bytes)).toMatchObject({ prompt: PROMPT, taskType: 'drawing' });
    expect(execFileSync('pngcheck', [join(drawingFolder(), saved)], { encoding: 'utf8' })).toMatch(/^OK/);

    await run(s, 'card(arguments[0]).querySelector(\'[data-testid="show-metadata"]\').click()', [saved]);
    await until(
      s,
      'the prompt in the metadata dialog',
      'const p = document.querySelector(\'[data-testid="metadata-prompt"]\'); return p && p.textContent === arguments[0]',
      [PROMPT],
    );
    await keepScreenshot(s, 'metadata');
    await run(s, "document.querySelector('.ant-modal-close').click()");
  });

  it('moves a picture on disk when its card is dropped onto a folder card', async () => {
    const s = host.session;
    const [saved] = pngsIn(drawingFolder());
    await run(
      s,
      `const from = card(arguments[0]);
       const to = document.querySelector('[data-testid="gallery-folder"][data-name="归档"]');
       const data = new DataTransfer();
       from.dispatchEvent(new DragEvent('dragstart', { bubbles: true, cancelable: true, dataTransfer: data }));
       to.dispatchEvent(new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer: data }));
       to.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: data }));`,
      [saved],
    );
    // The move writes the file into the folder first and deletes the source after.
    await waitFor('the moved file', async () =>
      existsSync(join(drawingFolder(), '归档', saved)) && pngsIn(drawingFolder()).length === 0
        ? true
        : undefined,
    );
    await until(s, 'the card gone from the folder view', 'return !card(arguments[0])', [saved]);
  });

  it('deletes an image set: its members, then its manifest', async () => {
    const s = host.session;
    const folder = join(shopRoot, '功能图', '主图海报');
    writeFileSync(join(folder, '套-主图-001.png'), solidPng(6, 6, [200, 10, 10]));
    mkdirSync(join(folder, '细节'), { recursive: true });
    writeFileSync(join(folder, '细节', '套-细节-002.png'), solidPng(6, 6, [10, 200, 10]));
    writeFileSync(join(folder, '别的.png'), solidPng(6, 6, [10, 10, 200]));
    writeFileSync(
      join(folder, '_set_e2e1.json'),
      JSON.stringify({
        groupId: 'e2e1',
        title: '主图海报-桌面店-淘宝-杯-001',
        images: [
          { positionId: 'p1', fileName: '套-主图-001.png', status: 'success' },
          { positionId: 'p2', fileName: '套-细节-002.png', status: 'success' },
        ],
      }),
    );
    // Choose the folder "主图海报" in the category selector: open it, click the option, and try again until
    // the selector shows the folder (a click during the opening animation can be lost on a loaded machine).
    await until(
      s,
      'the category 主图海报',
      `const select = document.querySelector('[data-testid="gallery-category"]');
       if (select.textContent.includes('主图海报')) return true;
       const option = [...document.querySelectorAll('.ant-select-item-option')].find(
         (o) => o.textContent === '主图海报' && o.offsetParent !== null,
       );
       if (option) option.click();
       else (select.querySelector('.ant-select-content, .ant-select-selector') ?? select).dispatchEvent(
         new MouseEvent('mousedown', { bubbles: true }),
       );
       return false;`,
    );
    await until(s, 'the set card', "return card('主图海报-桌面店-淘宝-杯-001')", [], 60000);
    expect(await run<string[]>(s, 'return cards()')).toEqual(['主图海报-桌面店-淘宝-杯-001', '别的.png']);

    await run(s, "card('主图海报-桌面店-淘宝-杯-001').querySelector('input[type=checkbox]').click()");
    await until(
      s,
      'the delete mark',
      "return card('主图海报-桌面店-淘宝-杯-001').querySelector('[aria-label=\"删除\"]')",
    );
    await run(s, "card('主图海报-桌面店-淘宝-杯-001').querySelector('[aria-label=\"删除\"]').click()");
    await until(s, 'the confirmation', "return document.body.innerText.includes('确认删除整套详情页套图？')");
    await run(s, "buttonIn(document.querySelector('.ant-modal-confirm'), '删除').click()");
    await until(
      s,
      'the result',
      "return document.body.innerText.includes('已删除详情页套图（删除 2 个文件）')",
    );
    expect(readdirSync(folder).sort()).toEqual(['别的.png', '细节']);
    expect(readdirSync(join(folder, '细节'))).toEqual([]);
    await until(
      s,
      'the listing without the set',
      "return JSON.stringify(cards()) === JSON.stringify(['别的.png'])",
    );
    await keepScreenshot(s, 'set-deleted');
  });
});
