// The model-person generator's work against the stand-in: entries submitted all at once with their
// reference uploaded once, a refused submission failing only its entry, twelve results finishing together
// all saved into 功能图/模特系统 (also entries replaced meanwhile), a success reported twice saved once, a
// Base64-only result saved from its data URL, no shop leaving the note, and a cancelled task failing its
// entry.
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { TWO_AGES_BY_THREE } from './testAgeLabels';
import { useStore } from '@core/session/store';
import { emitTaskCancelled } from '@core/tasks/pollTask';
import { pollRunningTasks, resetTaskPollerState } from '@core/tasks/taskPoller';
import { installFakeHost, type FakeHost } from '@test/fakeHost';
import { render, settle, type Rendered } from '@test/render';
import { untilPasses } from '@test/finders';
import type { StandIn } from '@test/standIn';
import { pointClientAt, requestsTo, standInForFile, waitFor, type Toast } from '@test/taskHarness';
import {
  CANCELLED_TEXT,
  NOT_SAVED_NOTE,
  completeModelEntry,
  generateModelPersons,
  useModelTaskBinding,
  type GenerationContext,
} from './modelGeneration';
import { DEFAULT_FORM, type ModelPersonForm } from './modelPerson';
import { useModelSystemStore } from './modelSystemStore';

const PIXEL =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

let service: StandIn;
let host: FakeHost;
let toasts: Toast[];
let view: Rendered | null = null;
let shopRoot = '';
let shops = 0;

standInForFile((s) => (service = s));
beforeAll(async () => {
  ({ toasts } = await pointClientAt(service));
  host = installFakeHost();
  // The host's native download: the bytes of the address, read here.
  host.answer = (cmd, a) =>
    cmd === 'download_bytes'
      ? fetch(a.url).then(async (r) => Array.from(new Uint8Array(await r.arrayBuffer())))
      : undefined;
  URL.createObjectURL ??= () => 'blob:test/' + Math.random().toString(36).slice(2);
  URL.revokeObjectURL ??= () => undefined;
});
afterAll(() => host.dispose());
beforeEach(() => {
  shopRoot = join(host.dir, 'shop-' + ++shops);
  useStore.setState({ currentProject: { id: shops, name: '模特店', rootPath: shopRoot } } as any);
  toasts.length = 0;
});
afterEach(async () => {
  await view?.unmount();
  view = null;
  service.switches.reset();
  Object.assign(service.state.taskBehaviour, { durationMs: 300, base64: false });
  useStore.setState({ runningTasks: [], currentProject: null } as any);
  useModelSystemStore.setState({ tasks: [] });
  resetTaskPollerState();
});

const form = (over: Partial<ModelPersonForm>): ModelPersonForm => ({
  ...structuredClone({ ...DEFAULT_FORM }),
  ...over,
});
const context = (over: Partial<ModelPersonForm>, references: string[] = []): GenerationContext => ({
  form: form(over),
  model: 'nano-banana-2',
  references,
});

function Harness({ ctx }: { ctx: GenerationContext }) {
  useModelTaskBinding(() => ctx, {});
  return null;
}
const bindPage = async (ctx: GenerationContext) => {
  view = await render(<Harness ctx={ctx} />);
};

const entries = () => useModelSystemStore.getState().tasks;
const folder = () => join(shopRoot, '功能图', '模特系统');
const saved = () => (existsSync(folder()) ? readdirSync(folder()) : []);
const finishAll = () => {
  for (const t of entries()) service.state.tasks.get(Number(t.taskId))?.finishNow();
};
/** Retries the check, letting the poller run between tries. */
const until = (check: () => void, ms = 20000) =>
  untilPasses(check, ms, async () => {
    await pollRunningTasks();
    await settle(50);
  });

describe('submission', { timeout: 60000 }, () => {
  it('submits six entries at once with one upload of their reference; a refused one fails alone', async () => {
    service.state.taskBehaviour.durationMs = 600000;
    // Every submission is held at the stand-in: all six arrive only if none waits for another's answer.
    service.switches.set([
      { path: '/tasks/drawing', method: 'POST', hold: true },
      { path: '/tasks/drawing', method: 'POST', status: 400, detail: '积分不足', times: 1 },
    ]);
    const making = generateModelPersons(context({ perAgeCount: 3 }, [PIXEL]));
    await waitFor(() => service.switches.heldCount() === 6);
    service.switches.release();
    const made = await making;
    expect(made!.map((e) => e.ageLabel)).toEqual(TWO_AGES_BY_THREE);
    expect(requestsTo(service, '/tasks/drawing')).toHaveLength(6);
    expect(requestsTo(service, '/materials/upload-base64')).toHaveLength(1);
    for (const r of requestsTo(service, '/tasks/drawing')) expect(r.body.taskType).toBe('model_library');
    const failed = entries().filter((e) => e.status === 'failed');
    expect(failed.map((e) => e.error)).toEqual(['任务提交失败，未返回任务ID']);
    expect(entries().filter((e) => e.status === 'running' && e.taskId)).toHaveLength(5);
  });
});

describe('pressed twice', () => {
  it('a second press while the first is submitting submits nothing', async () => {
    service.state.taskBehaviour.durationMs = 600000;
    service.switches.set({ path: '/tasks/drawing', method: 'POST', delayMs: 300 });
    const before = requestsTo(service, '/tasks/drawing').length;
    const ctx = context({ selectedAges: ['young_adult'] });
    const [first, second] = await Promise.all([generateModelPersons(ctx), generateModelPersons(ctx)]);
    expect(first).toHaveLength(1);
    expect(second).toBeNull();
    expect(requestsTo(service, '/tasks/drawing').length - before).toBe(1);
  });
});

describe('completion', { timeout: 90000 }, () => {
  it('saves twelve results finishing together, once each, also for entries replaced meanwhile', async () => {
    service.state.taskBehaviour.durationMs = 600000;
    const ctx = context({
      selectedAges: ['baby', 'child', 'teenager', 'young_adult', 'mature_young', 'senior'],
      perAgeCount: 2,
    });
    await bindPage(ctx);
    const made = await generateModelPersons(ctx);
    expect(made).toHaveLength(12);
    await settle(50);
    // Two entries leave the list before their tasks end: their results are saved all the same.
    const kept = made!.slice(2).map((e) => e.id);
    finishAll();
    useModelSystemStore.getState().setModelSystemTasks((list) => list.filter((e) => kept.includes(e.id)));
    await until(() => expect(saved()).toHaveLength(12));
    await until(() => expect(entries().every((e) => e.status === 'success' && e.localPath)).toBe(true));
    const png = readFileSync(join(folder(), saved()[0]));
    expect(png.includes(Buffer.from('ageLabel'))).toBe(true);
    expect(png.includes(Buffer.from('model_library'))).toBe(true);
  });

  it('saves a success reported twice once, also when the two reports overlap', async () => {
    service.state.taskBehaviour.durationMs = 600000;
    const ctx = context({ selectedAges: ['young_adult'] });
    await generateModelPersons(ctx);
    const [entry] = entries();
    finishAll();
    await until(() => {
      const task = useStore.getState().runningTasks.find((t) => String(t.id) === String(entry.taskId));
      expect(task?.status).toBe('success');
    });
    const task = useStore.getState().runningTasks.find((t) => String(t.id) === String(entry.taskId))!;
    await Promise.all([completeModelEntry(entry, task, ctx), completeModelEntry(entry, task, ctx)]);
    await completeModelEntry(entry, task, ctx);
    expect(saved()).toHaveLength(1);
    expect(entries()[0]).toMatchObject({ status: 'success', localPath: expect.stringContaining('模特系统') });
  });

  it('saves a Base64-only result from its data URL; without a shop it leaves the note', async () => {
    service.state.taskBehaviour.base64 = true;
    const ctx = context({ selectedAges: ['young_adult'] });
    await bindPage(ctx);
    await generateModelPersons(ctx);
    await until(() => expect(entries()[0].status).toBe('success'));
    expect(entries()[0].imageUrl).toMatch(/^data:image\/png;base64,iVBOR/);
    expect(saved()).toHaveLength(1);

    useStore.setState({ currentProject: null } as any);
    service.state.taskBehaviour.base64 = false;
    await generateModelPersons(ctx);
    await until(() => expect(entries()[0].status).toBe('success'));
    expect(entries()[0]).toMatchObject({ error: NOT_SAVED_NOTE });
    expect(entries()[0].localPath).toBeUndefined();
    expect(toasts.map((t) => t.content)).toContain('已生成，但未选择店铺目录，未自动保存到图库');
  });

  it('fails an entry whose task was cancelled, also one found cancelled when the page opens', async () => {
    service.state.taskBehaviour.durationMs = 600000;
    const ctx = context({ selectedAges: ['young_adult', 'senior'] });
    await bindPage(ctx);
    await generateModelPersons(ctx);
    const [first, second] = entries();
    emitTaskCancelled(first.taskId!);
    await settle(20);
    expect(entries()[0]).toMatchObject({ status: 'failed', error: CANCELLED_TEXT });
    expect(entries()[1].status).toBe('running');

    await view!.unmount();
    useStore.getState().updateRunningTask(second.taskId!, { status: 'cancelled' });
    await bindPage(ctx);
    await settle(20);
    expect(entries()[1]).toMatchObject({ status: 'failed', error: CANCELLED_TEXT });
  });
});
