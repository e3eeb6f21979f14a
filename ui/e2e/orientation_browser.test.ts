// The PNG conversion in real Chromium: JPEG pictures with each EXIF orientation come out upright.
import { describe, expect, it } from 'vitest';
import type { OrientationReport } from './scenarios/orientationScenario';
import { QUIET_CHROMIUM_ARGS } from './support/browserPage';
import { scenarioPage } from './support/scenarioPage';

const scenarios = scenarioPage({
  title: 'scenarios',
  args: ['--headless', ...QUIET_CHROMIUM_ARGS],
});

describe('PNG conversion in Chromium', () => {
  it('turns JPEG orientations 1 to 8 upright, in their upright size, also with an edge limit and as reference images', async () => {
    const report = await scenarios.page.evaluate(() =>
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
