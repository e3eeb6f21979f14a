// The production page kit in real Chromium against the stand-in: a sideways phone photo through the
// reference intake, a 3:4 2K drawing with it, and the finished picture saved into the shop's gallery folder.
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { chromium, type Browser, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { buildScenarioBundle } from './scenarios/buildScenarioBundle';
import type { KitScenarioInput, KitScenarioReport } from './scenarios/kitScenario';
import { startService, type StandInService } from './standIn';
import { checkKitRun } from './support/kitChecks';

let server: Server;
let browser: Browser;
let page: Page;
let service: StandInService;

beforeAll(async () => {
  const [bundle, started] = await Promise.all([
    buildScenarioBundle(),
    startService({ port: 0, quiet: true }),
  ]);
  service = started;
  server = createServer((req, res) => {
    if (req.url === '/scenarios.js') {
      res.writeHead(200, { 'Content-Type': 'text/javascript; charset=utf-8' });
      res.end(bundle);
    } else {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end('<!doctype html><meta charset="utf-8"><title>kit</title><script src="/scenarios.js"></script>');
    }
  });
  await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--no-first-run',
      '--disable-background-networking',
    ],
  });
  page = await browser.newPage();
  page.on('pageerror', (e) => console.error('[page]', e.message));
  await page.goto(`http://127.0.0.1:${(server.address() as AddressInfo).port}/`);
});

afterAll(async () => {
  await browser?.close();
  await new Promise((r) => server?.close(r));
  await service?.close();
});

async function signIn(): Promise<string> {
  const res = await fetch(service.url + '/api/v1/auth/login', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username: 'seller', password: 'seller123' }),
  });
  return ((await res.json()) as { access_token: string }).access_token;
}

describe('production page kit in Chromium', () => {
  it('takes a sideways photo upright into a 3:4 2K drawing and saves the result into the gallery folder', async () => {
    const input: KitScenarioInput = {
      serviceUrl: service.url,
      token: await signIn(),
      models: service.state.models as unknown[],
      rootPath: '浏览器店铺',
    };
    const report = await page.evaluate(
      (arg) =>
        (
          window as unknown as {
            __ambermoorScenarios: { kitScenario: (i: KitScenarioInput) => Promise<KitScenarioReport> };
          }
        ).__ambermoorScenarios.kitScenario(arg),
      input,
    );
    checkKitRun(service, report);
    expect(report.savedPath).toMatch(/^gallery\/quanneng-huitu\/img_\d+_\w+\.png$/);
    expect(report.saved).toMatchObject({ width: 1728, height: 2304 });
  });

  it('converts pictures for the gallery on a real canvas', async () => {
    const report = await page.evaluate(() =>
      (
        window as unknown as {
          __ambermoorScenarios: { resolutionScenario: () => Promise<{ failures: string[] }> };
        }
      ).__ambermoorScenarios.resolutionScenario(),
    );
    expect(report.failures).toEqual([]);
  });
});
