// The production page kit in real Chromium against the stand-in: a sideways phone photo through the
// reference intake, a 3:4 2K drawing with it, and the finished picture saved into the shop's gallery folder.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { KitScenarioInput, KitScenarioReport } from './scenarios/kitScenario';
import { startService, type StandInService } from './standIn';
import { checkKitRun, kitInput } from './support/kitChecks';
import { scenarioPage } from './support/scenarioPage';

let service: StandInService;

beforeAll(async () => {
  service = await startService({ port: 0, quiet: true });
});

afterAll(async () => {
  await service?.close();
});

const scenarios = scenarioPage({
  title: 'kit',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
});

describe('production page kit in Chromium', () => {
  it('takes a sideways photo upright into a 3:4 2K drawing and saves the result into the gallery folder', async () => {
    const input = await kitInput(service, '浏览器店铺');
    const report = await scenarios.page.evaluate(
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
    const report = await scenarios.page.evaluate(() =>
      (
        window as unknown as {
          __ambermoorScenarios: { resolutionScenario: () => Promise<{ failures: string[] }> };
        }
      ).__ambermoorScenarios.resolutionScenario(),
    );
    expect(report.failures).toEqual([]);
  });
});
