import { defineConfig } from 'vitest/config';
import { roomAliases } from './vite.config';

// End-to-end suites run one file at a time: they start real programs (stand-in service, browser, host).
export default defineConfig({
  resolve: { alias: roomAliases },
  test: {
    include: ['ui/e2e/**/*.test.ts'],
    environment: 'node',
    fileParallelism: false,
    testTimeout: 120000,
    hookTimeout: 120000,
  },
});
