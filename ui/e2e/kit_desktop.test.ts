// The production page kit inside the real desktop host under Xvfb (WebKitWebDriver), against the stand-in on
// the address compiled into the desktop build: a sideways phone photo through the reference intake, a 3:4
// 2K drawing with it, and the finished picture written into the shop's gallery folder on disk.
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { waitForEntryPage } from './support/host';
import { checkKitRun, kitInput } from './support/kitChecks';
import { desktopHost } from './support/signedInHost';
import { buildScenarioBundle } from './scenarios/buildScenarioBundle';
import type { KitScenarioReport } from './scenarios/kitScenario';

let built: Promise<string> | undefined;
let bundle = '';
const host = desktopHost({
  quiet: true,
  before: () => {
    mkdirSync(shop, { recursive: true });
    built = buildScenarioBundle();
  },
  opened: async (session) => {
    bundle = await built!;
    await waitForEntryPage(session);
  },
});
const shop = join(host.user.home, '店铺', '旗舰店');

describe('production page kit inside the desktop host', () => {
  it('takes a sideways photo upright into a 3:4 2K drawing and writes the result into the gallery folder', async () => {
    const s = host.session;
    if (!(await s.execute<boolean>('return !!window.__ambermoorScenarios'))) await s.execute(bundle);
    const input = await kitInput(host.service, shop);
    const reply = await s.executeAsync<{ ok?: KitScenarioReport; err?: string }>(
      `const done = arguments[arguments.length - 1];
       window.__ambermoorScenarios.kitScenario(arguments[0]).then(
         (v) => done({ ok: v }), (e) => done({ err: String(e && e.stack || e) }));`,
      [input],
    );
    expect(reply.err).toBeUndefined();
    const report = reply.ok!;
    checkKitRun(host.service, report);
    expect(report.savedPath).toMatch(
      new RegExp('^' + join(shop, '功能图', '全能绘图') + '/img_\\d+_\\w+\\.png$'),
    );
    const bytes = readFileSync(report.savedPath!);
    expect(bytes.subarray(1, 4).toString('latin1')).toBe('PNG');
    expect([bytes.readUInt32BE(16), bytes.readUInt32BE(20)]).toEqual([1728, 2304]);
    expect(report.saved).toEqual({ width: 1728, height: 2304, bytes: bytes.length });
  });

  it('converts pictures for the gallery on the canvas of the web view', async () => {
    const reply = await host.session.executeAsync<{ ok?: { failures: string[] }; err?: string }>(
      `const done = arguments[arguments.length - 1];
       window.__ambermoorScenarios.resolutionScenario().then(
         (v) => done({ ok: v }), (e) => done({ err: String(e && e.stack || e) }));`,
    );
    expect(reply).toEqual({ ok: { failures: [] } });
  });
});
