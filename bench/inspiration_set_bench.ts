// Twenty results of an inspiration run finishing at the same moment: the time from that moment until the
// set file lists all twenty saved pictures (each saved, then registered through the one queue of the set),
// beside twenty unregistered saves of the same results (each downloaded and saved the way a run does it, all
// at once) in the same run,
// against the stand-in over HTTP with a shop folder on disk behind the fake host. Prints medians and their
// ratio; asserts nothing. Run by inspiration_set_bench.sh.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { it } from 'vitest';
import { installFakeHost } from '@test/fakeHost';
import { keepSignedIn, pointClientAt, startSignedIn } from '@test/taskHarness';
import { useStore } from '@core/session/store';
import { downloadFile, saveImage } from '@media/fileSystem';
import { DETAIL_STRUCTURE_PRESETS } from '@ecommerce/sets/detailStructurePresets';
import { createSetEngine } from '@ecommerce/sets/setEngine';
import { INSPIRATION_PROFILE } from '@ecommerce/inspiration/inspirationEngine';

keepSignedIn();
const RUNS = Number(process.env.RUNS ?? 5);
const KEYS = DETAIL_STRUCTURE_PRESETS.classic.items.map((i) => i.key);
const median = (v: number[]) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

it('twenty results at once', async () => {
  const service = await startSignedIn();
  const host = installFakeHost();
  await pointClientAt(service);
  const state = service.state as any;
  const set: number[] = [];
  const plain: number[] = [];
  for (let r = 0; r < RUNS; r++) {
    const root = join(host.dir, `shop${r}`);
    useStore.setState({ runningTasks: [], currentProject: { id: 's', name: '店', rootPath: root } as any });
    state.positionBehaviour.clear();
    for (const k of KEYS) state.positionBehaviour.set(k, { hold: true });
    const engine = createSetEngine({
      ...INSPIRATION_PROFILE,
      persist: undefined,
      pollOptions: { timeoutMs: 300000, intervalMs: 20, preferWebSocket: false },
    });
    const run = engine.generate({
      rootPath: root,
      storeName: '店',
      positions: KEYS.map((k) => ({ positionId: k, positionLabel: k })),
      titleParts: { feature: '灵感', setName: '杯' },
      header: {},
      submission: (p) => ({
        taskType: 'drawing',
        prompt: `画 ${p.positionId}`,
        extra: { position_id: p.positionId },
      }),
      metadata: (p, ctx) => ({ prompt: ctx.prompt, position_id: p.positionId, group_id: ctx.groupId }),
    });
    while (engine.board.get().tasks.length < KEYS.length || engine.board.get().generating)
      await new Promise((res) => setTimeout(res, 10));
    const groupId = engine.board.get().groupId!;
    const file = join(root, '功能图', '详情页-灵感', `_set_${groupId}.json`);
    const held = [...state.tasks.values()].filter((t: any) => KEYS.includes(t.params?.position_id));
    const t0 = performance.now();
    for (const t of held) t.finishNow();
    for (;;) {
      try {
        const m = JSON.parse(readFileSync(file, 'utf8'));
        if (m.images.filter((s: any) => s.status === 'success' && s.fileName).length === KEYS.length) break;
      } catch {
        // not yet written
      }
      await new Promise((res) => setTimeout(res, 2));
    }
    set.push(performance.now() - t0);
    await run;
    engine.dispose();

    // The same twenty results saved as single pictures, nothing registered.
    const urls = held.map((t: any) => t.resultLocalPaths?.[0] ?? t.result_local_paths?.[0]).filter(Boolean);
    const t1 = performance.now();
    await Promise.all(
      urls.map(async (url: string, i: number) =>
        saveImage({
          rootPath: root,
          imageData: await downloadFile(url),
          subDir: 'xiangqingye-linggan',
          fileName: `plain-${i}.png`,
          metadata: { prompt: 'p' },
        }),
      ),
    );
    plain.push(performance.now() - t1);
  }
  const a = median(set);
  const b = median(plain);
  const lines = [
    `set file lists all twenty: ${a.toFixed(1)} ms (median of ${RUNS})`,
    `plain saves of twenty: ${b.toFixed(1)} ms`,
    `ratio set/plain: ${(a / b).toFixed(2)}`,
  ];
  if (process.env.BENCH_OUT) writeFileSync(process.env.BENCH_OUT, lines.join('\n') + '\n');
  await service.close();
  host.dispose();
});
