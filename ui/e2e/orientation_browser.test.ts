// The PNG conversion in real Chromium: JPEG pictures with each EXIF orientation come out upright.
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { chromium, type Browser, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { buildScenarioBundle } from './scenarios/buildScenarioBundle';
import type { OrientationReport } from './scenarios/orientationScenario';

let server: Server;
let browser: Browser;
let page: Page;

beforeAll(async () => {
  const bundle = await buildScenarioBundle();
  server = createServer((req, res) => {
    if (req.url === '/scenarios.js') {
      res.writeHead(200, { 'Content-Type': 'text/javascript; charset=utf-8' });
      res.end(bundle);
    } else {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end(
        '<!doctype html><meta charset="utf-8"><title>scenarios</title><script src="/scenarios.js"></script>',
      );
    }
  });
  await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${(server.address() as AddressInfo).port}/`);
});

afterAll(async () => {
  await browser?.close();
  await new Promise((r) => server?.close(r));
});

describe('PNG conversion in Chromium', () => {
  it('turns JPEG orientations 1 to 8 upright, in their upright size, also with an edge limit and as reference images', async () => {
    const report = await page.evaluate(() =>
      (
        window as unknown as {
          __ambermoorScenarios: { orientationScenario: () => Promise<OrientationReport> };
        }
      ).__ambermoorScenarios.orientationScenario(),
    );
    expect(report.failures).toEqual([]);
    expect(report.checked).toBe(26);
    // Chromium applies the tag itself when decoding; the conversion must then not apply it again.
    expect(report.decoder).toEqual({ sizeUpright: true, drawsUpright: true });
  });
});
