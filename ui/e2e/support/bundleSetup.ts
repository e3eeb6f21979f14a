// Vitest global set-up of the end-to-end suites: one private build of the interface for the whole run, which
// every browser suite copies into its own folder (builtBundle), instead of a build per suite.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { build } from 'vite';

export const SHARED_BUNDLE_ENV = 'AMQ_E2E_BUNDLE';

export default async function setup(): Promise<(() => void) | undefined> {
  // A run of desktop-host suites only (the host carries its own interface) asks for no build.
  if (process.env.E2E_BROWSER_BUNDLE === '0') return undefined;
  const dir = mkdtempSync(join(tmpdir(), 'amq-e2e-bundle-'));
  await build({
    configFile: resolve(__dirname, '../../../vite.config.ts'),
    logLevel: 'error',
    build: { outDir: dir, emptyOutDir: true },
  });
  process.env[SHARED_BUNDLE_ENV] = dir;
  return () => rmSync(dir, { recursive: true, force: true });
}
