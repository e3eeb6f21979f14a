// The task pages in real Chromium against the stand-in, which serves the built interface: a batch read
// from a JSON file whose card reaches 100 % as its children finish, and a workflow run made from a
// template, started and stepped through two nodes, where a reload makes no second run.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { build } from 'vite';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { startService, type StandInService } from './standIn';

const REPO = resolve(__dirname, '../..');

let service: StandInService;
let browser: Browser;
let bundleDir: string;
const contexts: BrowserContext[] = [];

beforeAll(async () => {
  bundleDir = mkdtempSync(join(tmpdir(), 'amq-tasks-bundle-'));
  await build({
    configFile: join(REPO, 'vite.config.ts'),
    logLevel: 'error',
    build: { outDir: bundleDir, emptyOutDir: true },
  });
  service = await startService({ port: 0, staticDir: bundleDir });
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-sync',
    ],
  });
});

afterEach(async () => {
  service.switches.reset();
  while (contexts.length > 0) await contexts.pop()!.close();
});

afterAll(async () => {
  await browser?.close();
  await service?.close();
  if (bundleDir) rmSync(bundleDir, { recursive: true, force: true });
});

/** A signed-in seller inside a shop, on `path`. */
async function sellerOn(path: string): Promise<Page> {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, locale: 'zh-CN' });
  contexts.push(context);
  const page = await context.newPage();
  await page.goto(`${service.url}/login`);
  await page.getByPlaceholder('手机号或邮箱').fill('seller');
  await page.getByPlaceholder('请输入密码').fill('seller123');
  await page.getByTestId('login-submit').click();
  await page.waitForURL(`${service.url}/projects`);
  await page.evaluate(() =>
    localStorage.setItem(
      'amq_current_project',
      JSON.stringify({ id: 1, name: '旗舰店', rootPath: '/tmp/amq-shop' }),
    ),
  );
  await page.goto(service.url + path);
  return page;
}

describe('batch drawings', () => {
  it('submits the entries of a JSON file as one batch whose card reaches 100 % as the children finish', async () => {
    const behaviour = service.state.taskBehaviour as { durationMs: number };
    behaviour.durationMs = 600000;
    try {
      const page = await sellerOn('/batch-tasks');
      await page.getByRole('tab', { name: '提交批量任务' }).click();
      const file = join(bundleDir, 'batch.json');
      writeFileSync(
        file,
        JSON.stringify([
          { prompt: 'orange cat asleep', width: 1024, height: 1024 },
          { width: 640 },
          { prompt: 'modern living room', width: 1920, height: 1080, image_url: 'http://127.0.0.1:1/x.png' },
        ]),
      );
      await page.locator('input[type="file"]').setInputFiles(file);
      await expect.poll(() => page.getByTestId('batch-entry').count()).toBe(2);
      await page.getByPlaceholder('例如：618促销主图批量生成').fill('两张图');
      await page.getByRole('button', { name: '提交批量任务' }).click();
      await expect.poll(() => page.getByText('批量任务已提交！共 2 个子任务').count()).toBe(1);
      const post = (service.state.requests as Array<{ path: string; body: any }>).find(
        (r) => r.path === '/tasks/submit/batch',
      )!;
      expect(post.body.items.map((i: any) => [i.prompt, i.width, i.height, i.image_url])).toEqual([
        ['orange cat asleep', 1024, 1024, undefined],
        ['modern living room', 1920, 1080, undefined],
      ]);

      await page.getByRole('tab', { name: '批量任务列表' }).click();
      const card = page.getByTestId('batch-card').filter({ hasText: '两张图' });
      await card.getByText('查看详情').click();
      await expect.poll(() => card.getByText('任务 #2').count()).toBe(1);
      const batch = [...(service.state.batches as Map<number, { taskIds: number[] }>).values()].at(-1)!;
      for (const id of batch.taskIds) (service.state.tasks as Map<number, any>).get(id).finishNow();
      await expect.poll(() => card.getByText('2/2 已完成').count(), { timeout: 20000 }).toBe(1);
      await expect.poll(() => card.textContent()).toContain('100%');
    } finally {
      behaviour.durationMs = 300;
    }
  });
});

describe('workflows', () => {
  it('makes a run from a template once, starts it and completes two nodes; a reload makes no second run', async () => {
    const runs = () => (service.state.workflows as unknown[]).length;
    const before = runs();
    const page = await sellerOn('/templates');
    await page
      .getByTestId('template-card')
      .filter({ hasText: '电商主图工作流' })
      .getByText('使用此模板')
      .click();
    await expect.poll(() => page.getByText('工作流已创建').count()).toBe(1);
    await page.waitForURL(`${service.url}/workflow`);
    expect(runs()).toBe(before + 1);
    await page.getByRole('button', { name: '启动工作流' }).click();
    const node = (label: string) => page.getByTestId('workflow-node').filter({ hasText: label });
    await node('上传商品图').getByRole('button', { name: '完成' }).click();
    await expect.poll(() => node('商品分析').getByRole('button', { name: '完成' }).count()).toBe(1);
    await page.getByPlaceholder('{"result": "输出数据"}').fill('{"result": "ok"}');
    await node('商品分析').getByRole('button', { name: '完成' }).click();
    await expect.poll(() => node('生成主图').getByRole('button', { name: '完成' }).count()).toBe(1);
    const run = (service.state.workflows as Array<{ outputs: Record<string, unknown>; progress: number }>).at(
      -1,
    )!;
    expect(run.outputs).toEqual({ n1: undefined, n2: { result: 'ok' } });
    expect(run.progress).toBe(40);

    const made = () =>
      (service.state.requests as Array<{ path: string }>).filter((r) =>
        r.path.startsWith('/workflows/from-template/'),
      ).length;
    expect(made()).toBe(1);
    await page.reload();
    await page.getByTestId('workflow-list').waitFor();
    await page.goBack();
    await page.waitForTimeout(500);
    expect(runs()).toBe(before + 1);
  });
});
