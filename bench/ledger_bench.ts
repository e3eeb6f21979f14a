// The task ledger's cost of one task change (a status update written to storage) in a session that has
// submitted 10, 100, 1,000 and 10,000 tasks: once as a session runs (finished, saved tasks settle and the
// oldest are pruned) and once with every task still waiting (nothing can be pruned). Prints the median
// cost per change and its ratio to the 10-task session; asserts nothing. Run by ledger_bench.sh.
import { writeFileSync } from 'node:fs';
import { it } from 'vitest';
import { createAppStore } from '@core/session/store';

const SIZES = [10, 100, 1000, 10000];
const CHANGES = Number(process.env.CHANGES ?? 2000);
const RUNS = Number(process.env.RUNS ?? 5);
const median = (v: number[]) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const plan = {
  kind: 'gallery',
  page: '/all-power-drawing',
  rootPath: '/shop',
  folder: 'quanneng-huitu',
  naming: { fileName: '超能-店-1024x1024-001-结果-01.png', storeName: '店' },
  metadata: { prompt: '春季新品连衣裙，浅蓝色碎花，模特户外草地拍摄', model: 'm', size: '1024x1024' },
};

function session(n: number, settle: boolean) {
  localStorage.clear();
  const store = createAppStore();
  const s = store.getState();
  for (let i = 0; i < n; i++) {
    s.addRunningTask({
      id: i,
      taskType: 'all_power_drawing',
      status: 'queued',
      submittedAt: Date.now(),
      savePlan: plan,
    });
    if (settle) {
      s.updateRunningTask(i, { status: 'success', resultData: { imageUrls: ['http://127.0.0.1/r.png'] } });
      s.updateRunningTask(i, {
        saveState: 'saved',
        resultData: { saved: true, savedPaths: ['gallery/x.png'] },
      });
    }
  }
  // The task whose changes are measured: the newest, still waiting.
  s.addRunningTask({
    id: 'live',
    taskType: 'all_power_drawing',
    status: 'queued',
    submittedAt: Date.now(),
    savePlan: plan,
  });
  return store;
}

function costPerChange(n: number, settle: boolean): number {
  const samples: number[] = [];
  for (let r = 0; r < RUNS; r++) {
    const store = session(n, settle);
    const s = store.getState();
    const t0 = performance.now();
    for (let c = 0; c < CHANGES; c++) s.updateRunningTask('live', { status: c % 2 ? 'running' : 'queued' });
    samples.push(((performance.now() - t0) * 1000) / CHANGES);
  }
  return median(samples);
}

it('one task change at 10 to 10,000 tasks', () => {
  const lines: string[] = [];
  // Warm-up, so the first figure is not the compiler's.
  costPerChange(100, true);
  for (const [label, settle] of [
    ['session (finished tasks settle and are pruned)', true],
    ['every task still waiting', false],
  ] as const) {
    const costs = SIZES.map((n) => costPerChange(n, settle));
    lines.push(label + ':');
    SIZES.forEach((n, i) =>
      lines.push(
        `  ${String(n).padStart(6)} tasks: ${costs[i].toFixed(1).padStart(7)} µs per change, ${(costs[i] / costs[0]).toFixed(2)}× the 10-task cost`,
      ),
    );
  }
  writeFileSync(process.env.BENCH_OUT ?? '/dev/stdout', lines.join('\n') + '\n');
});
