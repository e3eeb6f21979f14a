import { defineConfig } from 'vitest/config';
import { BaseSequencer, type TestSpecification } from 'vitest/node';
import { roomAliases } from './vite.config';

// End-to-end suites start real programs (stand-in service, browser, host): one file at a time, unless
// E2E_WORKERS allows more (scripts/run-e2e.sh does so for the browser suites, which use free ports).
const workers = Number(process.env.E2E_WORKERS) || 1;

// Suites that take the longest (their rows of disturbances) start first, so that with several workers none of
// them is left running alone at the end; the others keep vitest's order (larger files first).
const LONGEST = [
  'super_detail_rerun_browser',
  'super_detail_browser',
  'super_detail_rows_browser',
  'video_film_browser',
  'video_clip_browser',
  'video_keyframe_browser',
  'video_speech_browser',
  'video_music_browser',
  'detail_transform_browser',
  'detail_replica_browser',
  'ledger_inpaint_browser',
  'ledger_outpaint_browser',
  'ledger_all_power_browser',
  'ledger_analysis_browser',
];
class LongestFirst extends BaseSequencer {
  async sort(files: TestSpecification[]): Promise<TestSpecification[]> {
    const rank = (f: TestSpecification) => {
      const i = LONGEST.findIndex((name) => f.moduleId.endsWith(`/${name}.test.ts`));
      return i < 0 ? LONGEST.length : i;
    };
    return (await super.sort(files)).sort((a, b) => rank(a) - rank(b));
  }
}

export default defineConfig({
  resolve: { alias: roomAliases },
  test: {
    include: ['ui/e2e/**/*.test.ts'],
    // One build of the interface for the run; the browser suites copy it.
    globalSetup: ['ui/e2e/support/bundleSetup.ts'],
    environment: 'node',
    fileParallelism: workers > 1,
    sequence: { sequencer: LongestFirst },
    maxWorkers: workers,
    testTimeout: 120000,
    // A case that fails once on a loaded machine runs once more; make test lists every case that needed it.
    retry: Number(process.env.E2E_RETRY ?? 1),
    // A suite's set-up starts a stand-in, a browser or a host and signs in: on a machine loaded far beyond its
    // cores that alone has taken over two minutes.
    hookTimeout: 300000,
    // A page in a real browser or host can take seconds to show a condition on a busy machine; the 1 s
    // default of expect.poll is meant for unit tests.
    expect: { poll: { timeout: 30000, interval: 100 } },
  },
});
