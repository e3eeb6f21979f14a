// The try-on folder batch inside the real desktop host under Xvfb, against the stand-in: the host's folder
// picker and scan (25 PNGs, a text file, an 11 MiB picture), one photo switched off, the progress bar, a
// stop in the first pause, twenty PNGs named after their photos, and a reload that loses none of them and
// saves none twice.
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { readPngMetadata } from '../media/fileSystem/pngText';
import { HostDriver, HostUser, PAGE_ORIGIN, waitFor, signInSeller } from './support/host';
import { solidPng } from './support/png';
import type { WebDriverSession } from './support/webdriver';
import { startService, type StandInService } from './standIn';

const STAND_IN_PORT = Number(process.env.STAND_IN_PORT || 18600);
const user = new HostUser();
const driver = new HostDriver(user);
const shopRoot = join(user.home, 'shops', '换装店');
const folder = join(user.home, '夏季新品');
const saved = join(shopRoot, '功能图', '模特与展示');
let service: StandInService;
let session: WebDriverSession | undefined;
let pickFolderBefore: string | undefined;
const state = () => service.state as any;

beforeAll(async () => {
  mkdirSync(shopRoot, { recursive: true });
  mkdirSync(folder, { recursive: true });
  for (let i = 1; i <= 25; i++)
    writeFileSync(
      join(folder, '商品' + String(i).padStart(2, '0') + '.png'),
      solidPng(16, 16, [i * 9, 80, 160]),
    );
  writeFileSync(join(folder, '说明.txt'), '不是图片');
  writeFileSync(join(folder, '超大.png'), Buffer.alloc(11 * 1024 * 1024, 1));
  // The host inherits the driver's environment, which is read when the driver starts.
  pickFolderBefore = process.env.AMBERMOOR_TEST_PICK_FOLDER;
  process.env.AMBERMOOR_TEST_PICK_FOLDER = folder;
  service = await startService({ port: STAND_IN_PORT });
  await user.startBus();
  await driver.start();
  session = await driver.openSession();
  await signInSeller(session, STAND_IN_PORT, { id: 4, name: '换装店', rootPath: shopRoot });
});

afterAll(async () => {
  await session?.delete().catch(() => undefined);
  driver.stop();
  user.dispose();
  await service?.close();
  if (pickFolderBefore === undefined) delete process.env.AMBERMOOR_TEST_PICK_FOLDER;
  else process.env.AMBERMOOR_TEST_PICK_FOLDER = pickFolderBefore;
});

const run = <T>(s: WebDriverSession, body: string, args: unknown[] = []) =>
  s.execute<T>(
    `const byId = (id) => document.querySelector('[data-testid="' + id + '"]');
     const all = (id) => [...document.querySelectorAll('[data-testid="' + id + '"]')];
     const flat = (t) => (t || '').replace(/\\s/g, '');
     const button = (label) => [...document.querySelectorAll('button')].find((b) => flat(b.textContent).startsWith(label));
     const choose = (group, label) => [...byId(group).querySelectorAll('label')].find((l) => flat(l.textContent) === label).click();
     const text = () => document.body.textContent || '';
     ${body}`,
    args,
  );

async function until(s: WebDriverSession, what: string, body: string, args: unknown[] = [], ms = 60000) {
  await waitFor(what, async () => ((await run<unknown>(s, body, args)) ? true : undefined), ms);
}
const pngs = () => (existsSync(saved) ? readdirSync(saved).filter((n) => n.endsWith('.png')) : []);
const tryonDrawings = () => state().drawings.filter((d: any) => d.taskType === 'model_tryon');

describe('try-on folder batch inside the desktop host', () => {
  it('scans the picked folder, stops in the first pause, saves twenty named PNGs and keeps them over a reload', async () => {
    const s = session!;
    await s.navigate(`${PAGE_ORIGIN}/ecommerce/model-tryon`);
    await until(s, 'the try-on page', "return byId('tryon-pairing')");
    await run(s, "choose('tryon-pairing', '多商品')");
    await until(s, 'the folder switch', "return byId('tryon-folder-switch')");
    await run(s, "choose('tryon-source', '生成模特')");
    await run(s, "byId('tryon-folder-switch').click()");
    await until(s, 'the browse button', "return byId('tryon-folder-browse')");
    await run(s, "byId('tryon-folder-browse').click()");
    await until(
      s,
      'the scan message',
      "return text().includes('已识别 25 张商品图，跳过 2 个非图片/超大文件')",
    );
    await until(s, 'the 25 preview rows', "return all('tryon-batch-row').length === 25");
    expect(await run<string>(s, "return byId('tryon-folder-path').value")).toBe(folder);
    // One photo off.
    await run(s, "all('tryon-batch-row')[2].querySelector('[role=switch]').click()");
    await until(s, 'the 24-photo button', "return !!button('批量提交24张')");
    state().taskBehaviour.durationMs = 600000;
    await run(s, "button('批量提交24张').click()");
    await until(s, 'the confirmation', "return !!button('开始批量')");
    await run(s, "button('开始批量').click()");
    await until(
      s,
      'the progress bar of the first chunk',
      "return !!byId('tryon-progress')?.querySelector('.ant-progress') && text().includes('第 1 批')",
    );
    await waitFor(
      'twenty submissions',
      async () => (tryonDrawings().length === 20 ? true : undefined),
      120000,
    );
    await run(s, "[...byId('tryon-progress').querySelectorAll('button')].pop().click()");
    await until(s, 'the stop message', "return text().includes('已停止：成功提交 20 张，剩余未提交')");
    expect(tryonDrawings()).toHaveLength(20);
    // The fourth submitted photo is the fifth file (the third is off), read from its own path.
    expect(tryonDrawings()[3].prompt).toContain('商品图第 4 张');

    for (const d of tryonDrawings()) state().tasks.get(d.taskId)?.finishNow();
    state().taskBehaviour.durationMs = 300;
    await waitFor('twenty saved PNGs', async () => (pngs().length === 20 ? true : undefined), 120000);
    const names = pngs()
      .map((n) => readPngMetadata(readFileSync(join(saved, n))).product_name)
      .sort();
    expect(names).toEqual(
      Array.from({ length: 25 }, (_, i) => '商品' + String(i + 1).padStart(2, '0') + '.png')
        .filter((n) => n !== '商品03.png')
        .slice(0, 20),
    );

    await s.navigate(`${PAGE_ORIGIN}/ecommerce/model-tryon`);
    await until(s, 'the page after the reload', "return byId('tryon-pairing')");
    // The reloaded page settles its cards (saved, cut by the reload); the kept state shows it once written.
    await until(
      s,
      'the settled cards in the kept state',
      `const tasks = JSON.parse(localStorage.getItem('amq_tryon_page_state') || '{}').tasks || [];
       return tasks.filter((t) => t.status === 'success' && t.savedPath).length === 20 &&
         tasks.filter((t) => t.error === '已取消，未提交').length === 4;`,
    );
    const stored = JSON.parse(
      await run<string>(s, "return localStorage.getItem('amq_tryon_page_state') || '{}'"),
    );
    const tasks = stored.tasks as any[];
    expect(tasks.filter((t) => t.status === 'success' && t.savedPath)).toHaveLength(20);
    expect(tasks.filter((t) => t.error === '已取消，未提交')).toHaveLength(4);
    expect(tasks.find((t) => t.productName === '商品03.png').error).toBe('已关闭，未提交');
    expect(JSON.stringify(stored)).not.toContain('data:');
    expect(pngs()).toHaveLength(20);
  });
});
