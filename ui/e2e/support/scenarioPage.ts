// One headless Chromium page per suite on a loopback page that loads the scenario bundle (the interface's
// modules the scenarios drive, built for the page), opened before the suite's cases and closed after them.
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { chromium, type Browser, type Page } from 'playwright-core';
import { afterAll, beforeAll } from 'vitest';
import { buildScenarioBundle } from '../scenarios/buildScenarioBundle';

export interface ScenarioPage {
  readonly page: Page;
}

/** Registers the suite's hooks; the page is there once the suite's cases run. */
export function scenarioPage(options: { title: string; args: string[] }): ScenarioPage {
  let server: Server | undefined;
  let browser: Browser | undefined;
  let page: Page | undefined;

  beforeAll(async () => {
    const bundle = await buildScenarioBundle();
    const html = `<!doctype html><meta charset="utf-8"><title>${options.title}</title><script src="/scenarios.js"></script>`;
    const listening = createServer((req, res) => {
      if (req.url === '/scenarios.js') {
        res.writeHead(200, { 'Content-Type': 'text/javascript; charset=utf-8' });
        res.end(bundle);
      } else {
        res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
        res.end(html);
      }
    });
    server = listening;
    await new Promise<void>((r) => listening.listen(0, '127.0.0.1', r));
    browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: options.args });
    page = await browser.newPage();
    page.on('pageerror', (e) => console.error('[page]', e.message));
    await page.goto(`http://127.0.0.1:${(listening.address() as AddressInfo).port}/`);
  });

  afterAll(async () => {
    await browser?.close();
    await new Promise((r) => (server ? server.close(r) : r(undefined)));
  });

  return {
    get page() {
      if (!page) throw new Error('the scenario page is not open');
      return page;
    },
  };
}
