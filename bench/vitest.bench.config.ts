// The unit-test environment (jsdom, the shared set-up, the room aliases) for the benchmarks that drive
// interface modules against the stand-in: bench/*_bench.ts, run by their own scripts only.
import { defineConfig, mergeConfig } from 'vitest/config';
import base from '../vite.config';

export default mergeConfig(
  base,
  defineConfig({ test: { include: ['bench/*_bench.ts'], exclude: [], testTimeout: 600000 } }),
);
