// Node side: bundles the page-side scenarios into one classic script that a harness injects into a page
// (Playwright's addScriptTag, or WebDriver's execute script in the desktop host).
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const HERE = dirname(fileURLToPath(import.meta.url));
const REPO = resolve(HERE, '../../..');

export async function buildScenarioBundle(): Promise<string> {
  const { build } = await import('vite');
  const outDir = mkdtempSync(join(tmpdir(), 'ambermoor-scenarios-'));
  try {
    const result = await build({
      configFile: resolve(REPO, 'vite.config.ts'),
      logLevel: 'warn',
      // A library build leaves the mode check of React and the UI kit in place; a page has no `process`.
      define: { 'process.env.NODE_ENV': JSON.stringify('production') },
      build: {
        outDir,
        emptyOutDir: false,
        write: false,
        minify: false,
        lib: {
          entry: resolve(HERE, 'entry.ts'),
          formats: ['iife'],
          name: 'ambermoorScenarioBundle',
          fileName: 'scenarios',
        },
      },
    });
    const outputs = (Array.isArray(result) ? result : [result]).flatMap((r) =>
      'output' in r ? r.output : [],
    );
    const chunk = outputs.find((o) => o.type === 'chunk');
    if (!chunk || chunk.type !== 'chunk') throw new Error('scenario bundle produced no script');
    return chunk.code;
  } finally {
    rmSync(outDir, { recursive: true, force: true });
  }
}
