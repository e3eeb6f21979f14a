// The inspiration detail-set page inside the real desktop host under Xvfb: a set of twenty pages generated
// and saved into 功能图/详情页-灵感, each PNG with its metadata, and the set file listing all of them.
import { existsSync, mkdirSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { HostDriver, HostUser, PAGE_ORIGIN, waitFor, signInSeller } from './support/host';
import { solidPng, pngText } from './support/png';
import type { WebDriverSession } from './support/webdriver';
import { startService, type StandInService } from './standIn';

const STAND_IN_PORT = Number(process.env.STAND_IN_PORT || 18600);
const user = new HostUser();
const driver = new HostDriver(user);
const shopRoot = join(user.home, 'shops', '灵感店');
const folder = join(shopRoot, '功能图', '详情页-灵感');
let service: StandInService;
let session: WebDriverSession | undefined;
const state = () => service.state as any;

beforeAll(async () => {
  mkdirSync(shopRoot, { recursive: true });
  service = await startService({ port: STAND_IN_PORT });
  state().taskBehaviour.durationMs = 400;
  await user.startBus();
  await driver.start();
  session = await driver.openSession();
  await signInSeller(session, STAND_IN_PORT, { id: 6, name: '灵感店', rootPath: shopRoot });
});

afterAll(async () => {
  await session?.delete().catch(() => undefined);
  driver.stop();
  user.dispose();
  await service?.close();
});

const run = <T>(s: WebDriverSession, body: string, args: unknown[] = []) =>
  s.execute<T>(
    `const byId = (id) => document.querySelector('[data-testid="' + id + '"]');
     const buttonOf = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent.replace(/\\s/g, '').startsWith(text));
     const putFiles = (id, files) => {
       const dt = new DataTransfer();
       for (const [name, b64] of files) dt.items.add(new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], name, { type: 'image/png' }));
       const input = byId(id);
       input.files = dt.files;
       input.dispatchEvent(new Event('change', { bubbles: true }));
     };
     ${body}`,
    args,
  );

async function until(s: WebDriverSession, what: string, body: string, args: unknown[] = [], ms = 30000) {
  await waitFor(what, async () => ((await run<unknown>(s, body, args)) ? true : undefined), ms);
}

const pngs = () => (existsSync(folder) ? readdirSync(folder).filter((n) => n.endsWith('.png')) : []);
const manifestFiles = () =>
  existsSync(folder) ? readdirSync(folder).filter((n) => n.startsWith('_set_')) : [];
const manifest = (name: string) => JSON.parse(readFileSync(join(folder, name), 'utf8'));

describe('the inspiration detail-set page inside the desktop host', () => {
  it('saves twenty PNGs with their metadata into its folder and a set file that lists them', async () => {
    const s = session!;
    await s.navigate(`${PAGE_ORIGIN}/ecommerce/detail-inspiration`);
    await until(s, 'the page', "return byId('product-images-input')");
    await run(s, "putFiles('product-images-input', arguments[0])", [
      [
        ['a.png', solidPng(64, 64, [200, 60, 60]).toString('base64')],
        ['b.png', solidPng(64, 64, [60, 60, 200]).toString('base64')],
      ],
    ]);
    await until(s, 'two product photos', "return document.body.textContent.includes('商品图（2/8）')");
    await until(
      s,
      'the analysis button',
      "const b = byId('analyze'); if (b && !b.disabled) { b.click(); return true; }",
    );
    await until(s, 'the analysis', "return !byId('generate')?.disabled", [], 60000);
    await run(s, "byId('select-all-directions').click()");
    await until(s, 'twenty directions', "return byId('enabled-count')?.textContent === '已选 20'");
    await run(s, "byId('generate').click()");
    await until(s, '✓20', "return byId('set-success')?.textContent === '✓20'", [], 300000);
    await until(s, 'the count', "return byId('inspiration-progress')?.textContent === '已完成 20/20'");

    expect(pngs()).toHaveLength(20);
    const [name] = manifestFiles();
    const m = manifest(name);
    expect(name).toBe(`_set_${m.groupId}.json`);
    expect(m.taskType).toBe('detail_page_inspiration');
    expect(m.images).toHaveLength(20);
    expect(m.images.every((x: any) => x.status === 'success')).toBe(true);
    expect(new Set(m.images.map((x: any) => x.fileName))).toEqual(new Set(pngs()));
    for (const slot of m.images) {
      const meta = pngText(join(folder, slot.fileName));
      expect(meta).toMatchObject({
        position_id: slot.positionId,
        group_id: m.groupId,
        set_title: m.title,
        taskType: 'detail_page_inspiration',
      });
    }
    // Nothing of the set was copied into the all-purpose drawing folder by the global poller.
    await new Promise((r) => setTimeout(r, 6000));
    const other = join(shopRoot, '功能图', '全能绘图');
    expect(existsSync(other) ? readdirSync(other) : []).toEqual([]);
  }, 480000);
});
