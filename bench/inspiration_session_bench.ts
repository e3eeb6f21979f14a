// A 20-page inspiration set run at the 1,000th task of a session beside the same run at the first task: from
// the press (the engine's generate) until the set file lists all twenty saved pictures, against the stand-in
// over HTTP with a fresh shop folder on disk behind the fake host each time and the global task poller running,
// as a page has it. The session before the later run holds 999 tasks recorded through the task ledger the way
// pages leave them (submitted with a save plan, running, finished, saved through the save gate; one in twenty
// failed at the service). The two runs alternate (and which comes first); prints their medians and the ratio; asserts nothing. Run by
// inspiration_session_bench.sh.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { it } from 'vitest';
import { installFakeHost } from '@test/fakeHost';
import { keepSignedIn, pointClientAt, startSignedIn } from '@test/taskHarness';
import { useStore } from '@core/session/store';
import { saveTaskOnce } from '@core/tasks/taskLedger';
import { startTaskPoller, stopTaskPoller, resetTaskPollerState } from '@core/tasks/taskPoller';
import { DETAIL_STRUCTURE_PRESETS } from '@ecommerce/sets/detailStructurePresets';
import { createSetEngine } from '@ecommerce/sets/setEngine';
import { INSPIRATION_PROFILE } from '@ecommerce/inspiration/inspirationEngine';

keepSignedIn();
const RUNS = Number(process.env.RUNS ?? 5);
const EARLIER = 999;
const KEYS = DETAIL_STRUCTURE_PRESETS.classic.items.map((i) => i.key);
const median = (v: number[]) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

/** An empty ledger, then `n` earlier tasks of the session recorded and settled through it. */
async function session(n: number, root: string): Promise<void> {
  const s = useStore.getState();
  s.clearRunningTasks();
  resetTaskPollerState();
  for (let i = 0; i < n; i++) {
    const id = 90_000_000 + i;
    const set = `insp_earlier_${Math.floor(i / 20)}`;
    s.addRunningTask({
      id,
      taskType: 'drawing',
      status: 'queued',
      prompt: `画 ${KEYS[i % KEYS.length]}：春季新品保温杯，浅蓝色，户外草地`,
      submittedAt: Date.now(),
      savePlan: {
        kind: 'set-slot',
        page: INSPIRATION_PROFILE.route,
        rootPath: root,
        folder: INSPIRATION_PROFILE.galleryDir,
        setId: set,
        slot: KEYS[i % KEYS.length],
        naming: { title: '详情页-灵感-店-杯-001', label: KEYS[i % KEYS.length], seq: (i % 20) + 1 },
        metadata: { prompt: '画', position_id: KEYS[i % KEYS.length], group_id: set },
        owner: 'page',
      },
    });
    s.updateRunningTask(id, { status: 'running' });
    if (i % 20 === 19) {
      s.updateRunningTask(id, { status: 'failed', errorMessage: '生成失败' });
      continue;
    }
    s.updateRunningTask(id, {
      status: 'success',
      resultData: { imageUrls: [`http://127.0.0.1:1/api/v1/files/r${i}.png`] },
    });
    const path = `功能图/详情页-灵感/详情页-灵感-店-杯-${String(i).padStart(4, '0')}.png`;
    await saveTaskOnce(id, async (ctx) => {
      ctx.noteTarget(path);
      return [path];
    });
  }
}

it('a twenty-page set at the first and at the 1,000th task of a session', async () => {
  const service = await startSignedIn();
  const host = installFakeHost();
  await pointClientAt(service);
  const state = service.state as any;
  state.taskBehaviour.durationMs = 150;
  const engine = createSetEngine({
    ...INSPIRATION_PROFILE,
    pollOptions: { timeoutMs: 300000, intervalMs: 20, preferWebSocket: false },
  });
  let runs = 0;
  const runSet = async (earlier: number): Promise<{ ms: number; ledger: number }> => {
    const root = join(host.dir, `shop${runs++}`);
    useStore.setState({ currentProject: { id: 's', name: '店', rootPath: root } as any });
    await session(earlier, root);
    const ledger = useStore.getState().runningTasks.length;
    startTaskPoller();
    const t0 = performance.now();
    const run = engine.generate({
      rootPath: root,
      storeName: '店',
      positions: KEYS.map((k) => ({ positionId: k, positionLabel: k })),
      titleParts: { feature: '灵感', setName: '杯' },
      header: {},
      submission: (p) => ({
        taskType: 'drawing',
        prompt: `画 ${p.positionId}：春季新品保温杯，浅蓝色，户外草地`,
        extra: { position_id: p.positionId },
      }),
      metadata: (p, ctx) => ({ prompt: ctx.prompt, position_id: p.positionId, group_id: ctx.groupId }),
    });
    let file = '';
    for (;;) {
      const groupId = engine.board.get().groupId;
      if (groupId && !file) file = join(root, '功能图', '详情页-灵感', `_set_${groupId}.json`);
      try {
        const m = JSON.parse(readFileSync(file, 'utf8'));
        if (m.images.filter((s: any) => s.status === 'success' && s.fileName).length === KEYS.length) break;
      } catch {
        // not yet written
      }
      await new Promise((res) => setTimeout(res, 2));
    }
    const ms = performance.now() - t0;
    await run;
    stopTaskPoller();
    return { ms, ledger };
  };

  // Warm-up, so the first figure is not the compiler's.
  await runSet(0);
  const first: number[] = [];
  const later: number[] = [];
  let sizes = { first: 0, later: 0 };
  for (let r = 0; r < RUNS; r++) {
    // Which of the two goes first alternates, so neither always runs on the other's leftovers.
    let a, b;
    if (r % 2 === 0) {
      a = await runSet(0);
      b = await runSet(EARLIER);
    } else {
      b = await runSet(EARLIER);
      a = await runSet(0);
    }
    first.push(a.ms);
    later.push(b.ms);
    sizes = { first: a.ledger, later: b.ledger };
  }
  engine.dispose();
  const a = median(first);
  const b = median(later);
  const lines = [
    `set at the first task: ${a.toFixed(1)} ms (median of ${RUNS}; ${sizes.first} tasks in the ledger before it)`,
    `set at the 1,000th task: ${b.toFixed(1)} ms (${EARLIER} tasks submitted before it; ${sizes.later} still in the ledger)`,
    `ratio 1,000th/first: ${(b / a).toFixed(2)} (goal: 1.10 or less)`,
  ];
  if (process.env.BENCH_OUT) writeFileSync(process.env.BENCH_OUT, lines.join('\n') + '\n');
  await service.close();
  host.dispose();
});
