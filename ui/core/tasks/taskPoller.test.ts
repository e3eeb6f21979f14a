import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { useStore } from '@core/session/store';
import {
  GIVEN_UP_TEXT,
  accountChange,
  holdResultSave,
  markResultSaved,
  matchOrphans,
  pollRunningTasks,
  reconcileOrphanTasks,
  resetTaskPollerState,
} from './taskPoller';
import type { RunningTask } from './runningTask';
import { submitTask } from './unifiedSubmit';
import {
  SELLER_TOKEN,
  pointClientAt,
  requestsTo,
  startSignedIn,
  waitFor,
  standInForFile,
  type Toast,
} from '@test/taskHarness';

let service: Awaited<ReturnType<typeof startSignedIn>>;
let toasts: Toast[];
const saved: Array<{ category: string; file_name: string; data: number[] }> = [];

/** The desktop host, as far as saving goes: every save_file is recorded, no file exists yet. */
function installHost() {
  (window as any).__AMBERMOOR_IPC__ = {
    invoke: async (cmd: string, args: any) => {
      if (cmd === 'save_file') {
        saved.push(args.req);
        return '/shop/功能图/' + args.req.file_name;
      }
      if (cmd === 'file_exists') return false;
      throw new Error('读取文件失败: not found');
    },
  };
}

const PROMPT = '春季新品连衣裙，浅蓝色碎花，模特户外草地拍摄';

async function createServiceTask(prompt: string, taskType = 'drawing'): Promise<number> {
  const res = await fetch(service.url + '/api/v1/tasks/drawing', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: 'Bearer ' + SELLER_TOKEN },
    body: JSON.stringify({ prompt, taskType }),
  });
  return (await res.json()).task_id;
}

const tasks = () => useStore.getState().runningTasks;
const byId = (id: unknown) => tasks().find((t) => String(t.id) === String(id));

standInForFile((s) => (service = s));
beforeEach(async () => {
  ({ toasts } = await pointClientAt(service));
  resetTaskPollerState();
  installHost();
  localStorage.setItem('amq_api_base', service.url);
  saved.length = 0;
  service.switches.reset();
  Object.assign(service.state.taskBehaviour, { durationMs: 100, fail: false, base64: false });
  useStore.setState({
    runningTasks: [],
    pointsBalance: 0,
    resourcePack: 0,
    monthlyQuota: 0,
    monthlyConsumed: 0,
    currentProject: { id: 1, name: '测试店', rootPath: '/shop' },
  });
});
afterEach(() => {
  delete (window as any).__AMBERMOOR_IPC__;
});

describe('reconciliation of unconfirmed placeholders', () => {
  it('adopts the matching service task that nobody tracks yet', async () => {
    service.state.taskBehaviour.durationMs = 60000;
    const tracked = await createServiceTask(PROMPT);
    await createServiceTask('完全不同的提示词，和占位任务没有关系的一条');
    const match = await createServiceTask(PROMPT + '，补充细节');
    useStore.setState({
      runningTasks: [
        { id: tracked, status: 'queued', taskType: 'drawing', prompt: PROMPT, submittedAt: Date.now() },
        {
          id: 'pending-1-1',
          status: 'unconfirmed',
          taskType: 'drawing',
          prompt: PROMPT,
          submittedAt: Date.now(),
        },
      ],
    });
    await reconcileOrphanTasks();
    expect(byId(match)).toMatchObject({ reconciledFrom: 'pending-1-1', status: 'queued' });
    expect(byId('pending-1-1')).toBeUndefined();
    expect(tasks()).toHaveLength(2);
  });

  it('leaves a placeholder whose request is still out to its reply, which names its task', async () => {
    service.state.taskBehaviour.durationMs = 60000;
    const prompt = '还在路上的提交：' + PROMPT;
    // A twin of the request the page is still waiting for (as a browser's resend after a closed
    // connection makes): a listed task nobody tracks, of the same type and prompt.
    const twin = await createServiceTask(prompt);
    const before = requestsTo(service, '/tasks/drawing').length;
    service.switches.set({ path: '/tasks/drawing', delayMs: 1500 });
    const submitting = submitTask({ taskType: 'drawing', prompt });
    await waitFor(() => requestsTo(service, '/tasks/drawing').length > before);
    await reconcileOrphanTasks();
    expect(byId(twin)).toBeUndefined();
    const { taskId } = await submitting;
    expect(taskId).not.toBe(twin);
    expect(byId(taskId)).toMatchObject({ status: 'queued' });
    expect(tasks()).toHaveLength(1);
  });

  it('never adopts a task created before one this client knew when it submitted the placeholder', async () => {
    service.state.taskBehaviour.durationMs = 60000;
    const prompt = '另一个窗口刚提交过同样的提示词：' + PROMPT;
    // Another window of the same seller ran the same prompt a moment ago; this client never tracked it.
    const elsewhere = await createServiceTask(prompt);
    // This client's run: its first task answered, the next one cut by a reload before it reached the
    // service (its placeholder, from an earlier document, is left without a task).
    const { taskId: first } = await submitTask({ taskType: 'drawing', prompt });
    useStore.getState().addRunningTask({
      id: 'pending-1-1',
      status: 'pending',
      taskType: 'drawing',
      prompt,
      submittedAt: Date.now(),
    });
    await reconcileOrphanTasks();
    expect(byId('pending-1-1')).toMatchObject({ status: 'pending' });
    expect(byId(elsewhere)).toBeUndefined();
    // Its own task, once listed, is adopted.
    const own = await createServiceTask(prompt);
    await reconcileOrphanTasks();
    expect(byId(own)).toMatchObject({ reconciledFrom: 'pending-1-1', acceptedAt: expect.any(Number) });
    expect(tasks().map((t) => t.id)).toEqual([first, own]);
  });

  it('gives a placeholder up only once it is more than 300 s old', async () => {
    await createServiceTask('最近的一条任务，与下面的占位任务时间对不上');
    const now = Date.now();
    useStore.setState({
      runningTasks: [
        {
          id: 'pending-1-1',
          status: 'unconfirmed',
          taskType: 'outpaint',
          prompt: '短提示',
          submittedAt: now - 301000,
        },
        {
          id: 'pending-1-2',
          status: 'pending',
          taskType: 'outpaint',
          prompt: '短提示',
          submittedAt: now - 200000,
        },
      ],
    });
    await reconcileOrphanTasks();
    expect(byId('pending-1-1')).toMatchObject({ status: 'failed', errorMessage: GIVEN_UP_TEXT });
    expect(byId('pending-1-2')).toMatchObject({ status: 'pending' });
  });

  it.each([
    ['finishes after it was adopted', false],
    ['had finished before it was adopted', true],
  ])('follows a lost submission to its saved result when the task %s', async (label, finishedFirst) => {
    // The task ends only when the test says so, so the order does not depend on the machine's speed.
    service.state.taskBehaviour.durationMs = 600000;
    // A prompt of its own: earlier cases left untracked service tasks with PROMPT that lie just as near.
    const prompt = label + '：' + PROMPT;
    service.switches.set({ path: '/tasks/drawing', drop: true, times: 1 });
    const err = await submitTask({ taskType: 'drawing', prompt }).catch((e) => e);
    // The reply was lost, but the service did create the task (here: the page's retry reached it).
    const id = await createServiceTask(prompt);
    if (finishedFirst) service.state.tasks.get(id).finishNow();
    await reconcileOrphanTasks();
    expect(byId(id)).toMatchObject({ reconciledFrom: err.__amqkTempId });
    if (!finishedFirst) {
      expect(byId(id)!.status).not.toBe('success');
      service.state.tasks.get(id).finishNow();
      await pollRunningTasks();
    }
    expect(byId(id)).toMatchObject({
      status: 'success',
      resultUrl: expect.stringContaining(`task-${id}-1.png`),
    });
    await waitFor(() => byId(id)?.resultData?.saved);
    expect(saved).toHaveLength(1);
  });
});

describe('choosing the service task a placeholder adopts', () => {
  const T0 = Date.parse('2026-03-01T10:00:00Z');
  const LONG = '春季新品连衣裙浅蓝色碎花模特户外草地拍摄主图';
  const orphan = (id: string, prompt: string, taskType = 'drawing', submittedAt = T0): RunningTask => ({
    id,
    status: 'unconfirmed',
    taskType,
    prompt,
    submittedAt,
  });
  const listed = (id: number, offsetMs: number, prompt: string, taskType = 'drawing') => ({
    id,
    taskType,
    prompt,
    status: 'processing',
    createdAt: new Date(T0 + offsetMs).toISOString(),
  });
  it.each([
    [
      'the nearer of two strong matches',
      [orphan('p1', LONG)],
      [listed(1, 90000, LONG), listed(2, 5000, LONG)],
      [],
      'p1→2',
    ],
    [
      // The short placeholder was submitted 5 s before the task was created, the long one 200 s before.
      'a strong match over a nearer weak one',
      [orphan('p1', LONG), orphan('p2', '短提示', 'drawing', T0 + 195000)],
      [listed(1, 200000, LONG)],
      [],
      'p1→1',
    ],
    [
      'a key that is a prefix of the other',
      [orphan('p1', LONG)],
      [listed(1, 1000, LONG + '，补充细节')],
      [],
      'p1→1',
    ],
    [
      'a long prompt needs a strong match',
      [orphan('p1', LONG)],
      [listed(1, 1000, '完全不同的一条很长很长很长很长很长的提示词')],
      [],
      '',
    ],
    ['30 s before is inside the window', [orphan('p1', '短')], [listed(1, -30000, 'x')], [], 'p1→1'],
    ['just over 30 s before is outside', [orphan('p1', '短')], [listed(1, -30001, 'x')], [], ''],
    ['300 s after is inside the window', [orphan('p1', '短')], [listed(1, 300000, 'x')], [], 'p1→1'],
    ['just over 300 s after is outside', [orphan('p1', '短')], [listed(1, 300001, 'x')], [], ''],
    ['another task type is never adopted', [orphan('p1', '短', 'outpaint')], [listed(1, 1000, 'x')], [], ''],
    [
      'a tracked service task is never adopted',
      [orphan('p1', '短')],
      [listed(1, 1000, 'x'), listed(2, 9000, 'x')],
      ['1'],
      'p1→2',
    ],
    [
      'one service task goes to one placeholder',
      [orphan('p1', '短'), orphan('p2', '短')],
      [listed(1, 1000, 'x')],
      [],
      'p1→1',
    ],
  ])('%s', (_label, orphans, list, taken, want) => {
    const got = matchOrphans(orphans, list, new Set(taken), T0)
      .map((m) => `${m.orphan.id}→${m.service.id}`)
      .sort()
      .join(' ');
    expect(got).toBe(want);
  });

  // Task 5 is tracked, listed as created 10 s before the submission, and its id was known at `known`.
  it.each([
    ["an older untracked task is another client's", -20000, T0 - 1000, ''],
    ['a newer untracked task may be its own', -5000, T0 - 1000, 'p1→1'],
    ['an id known only after the submission bounds nothing', -20000, T0 + 1000, 'p1→1'],
  ])('%s', (_label, offsetMs, known, want) => {
    const list = [listed(1, offsetMs, LONG), listed(5, -10000, LONG)];
    const got = matchOrphans([orphan('p1', LONG)], list, new Set(['5']), T0, new Map([['5', known]]))
      .map((m) => `${m.orphan.id}→${m.service.id}`)
      .join(' ');
    expect(got).toBe(want);
  });

  it('reads a zoned time also as local time and takes the reading nearer the submission', () => {
    // The service wrote local time with a "Z": read as local it is 20 s after, as UTC hours away.
    const local = new Date(T0 + 20000);
    const pad = (n: number) => String(n).padStart(2, '0');
    const stamp =
      `${local.getFullYear()}-${pad(local.getMonth() + 1)}-${pad(local.getDate())}T` +
      `${pad(local.getHours())}:${pad(local.getMinutes())}:${pad(local.getSeconds())}Z`;
    const [m] = matchOrphans([orphan('p1', '短')], [{ id: 7, createdAt: stamp }], new Set(), T0);
    expect(m?.distance).toBe(20000);
  });
});

describe('the points change a reply reports', () => {
  const old = { balance: 100, resourcePack: 50, monthlyQuota: 3000, monthlyConsumed: 100 };
  it.each([
    [
      'the monthly remainder before pack and balance',
      { balance: 90, resourcePack: 40, monthlyConsumed: 110 },
      { change: -10, target: 'monthly' },
    ],
    ['a new quota counts as a monthly change', { monthlyQuota: 3500 }, { change: 500, target: 'monthly' }],
    [
      'the resource pack before the balance',
      { balance: 90, resourcePack: 40 },
      { change: -10, target: 'resource' },
    ],
    ['the balance when nothing else moved', { balance: 130 }, { change: 30, target: 'points' }],
    ['a drop of 5000 is not reported', { balance: -4900 }, null],
    ['no change', {}, null],
  ])('%s', (_label, patch, want) => {
    expect(accountChange(old, { ...old, ...patch })).toEqual(want);
  });

  it('old values that are not numbers count as 0', () => {
    const next = { balance: 20, resourcePack: 0, monthlyQuota: 0, monthlyConsumed: 0 };
    expect(accountChange({ ...next, balance: undefined }, next)).toEqual({ change: 20, target: 'points' });
  });
});

describe('a poller tick', () => {
  it('flags a long wait, saves a finished Base64 drawing once even when ticks overlap', async () => {
    service.state.taskBehaviour.base64 = true;
    const { taskId } = await submitTask({ taskType: 'drawing', prompt: PROMPT });
    useStore.getState().updateRunningTask(taskId, { submittedAt: Date.now() - 121000 });
    await waitFor(() => service.state.tasks.get(taskId).status === 'completed');
    await Promise.all([pollRunningTasks(), pollRunningTasks(), pollRunningTasks()]);
    await waitFor(() => byId(taskId)?.resultData?.saved);
    expect(byId(taskId)).toMatchObject({ status: 'success', timedout: true });
    expect(saved).toHaveLength(1);
    expect(saved[0].category).toBe('gallery/quanneng-huitu');
    expect(Array.from(saved[0].data.slice(0, 4))).toEqual([0x89, 0x50, 0x4e, 0x47]);
    expect(byId(taskId)!.resultData!.savedPaths).toEqual(['/shop/功能图/' + saved[0].file_name]);
    await pollRunningTasks();
    expect(saved).toHaveLength(1);
  });

  it('saves an all-purpose drawing that no page holds (a reload dropped its page) into its folder', async () => {
    const { taskId } = await submitTask({ taskType: 'all_power_drawing', prompt: PROMPT });
    await waitFor(() => service.state.tasks.get(taskId).status === 'completed');
    await pollRunningTasks();
    await waitFor(() => byId(taskId)?.resultData?.saved);
    expect(saved.map((s) => s.category)).toEqual(['gallery/quanneng-huitu']);
  });

  it('leaves a result held by its page alone; one let go unsaved lands in the folder the task names', async () => {
    const held = await submitTask({ taskType: 'outpaint', prompt: PROMPT });
    const left = await submitTask({ taskType: 'inpaint', prompt: PROMPT });
    for (const id of [held.taskId, left.taskId]) {
      useStore.getState().updateRunningTask(id, { saveSubDir: 'zhineng-tuotu' });
    }
    const releaseHeld = holdResultSave(held.taskId);
    const releaseLeft = holdResultSave(left.taskId);
    await waitFor(() => service.state.tasks.get(left.taskId).status === 'completed');
    await pollRunningTasks();
    expect(byId(held.taskId)?.status).toBe('success');
    expect(saved).toHaveLength(0);
    // The page saved its own copy; letting go then saves nothing more.
    markResultSaved(held.taskId, ['/shop/功能图/智能拓图/outpaint_1.png']);
    releaseHeld();
    // The page was left before it saved: the poller writes the one copy, into the page's folder.
    releaseLeft();
    await waitFor(() => byId(left.taskId)?.resultData?.saved);
    expect(saved.map((s) => s.category)).toEqual(['gallery/zhineng-tuotu']);
    await pollRunningTasks();
    expect(saved).toHaveLength(1);
  });

  it('never moves a finished task back to the status of an older reply', async () => {
    service.state.taskBehaviour.durationMs = 60000;
    const { taskId } = await submitTask({ taskType: 'drawing', prompt: 'p' });
    // The poll is held at the stand-in while the task finishes here; its older reply comes after.
    service.switches.set({ path: '/tasks/batch-poll', hold: true, times: 1 });
    const tick = pollRunningTasks();
    await waitFor(() => service.switches.heldCount() === 1);
    useStore.getState().updateRunningTask(taskId, { status: 'success', resultData: { saved: true } });
    service.switches.release();
    await tick;
    expect(byId(taskId)).toMatchObject({ status: 'success' });
  });

  it('reports no change on its first account reply, then the charge of a later task', async () => {
    Object.assign(service.state.users[0].points, { monthlyQuota: 3000, monthlyConsumed: 100 });
    try {
      service.state.taskBehaviour.durationMs = 60000;
      await submitTask({ taskType: 'drawing', prompt: 'a' });
      await pollRunningTasks();
      expect(useStore.getState()).toMatchObject({ monthlyQuota: 3000, monthlyConsumed: 100 });
      expect(toasts.filter((t) => t.key === 'points-toast')).toEqual([]);
      const balance = useStore.getState().pointsBalance;
      await submitTask({ taskType: 'drawing', prompt: 'b' });
      await pollRunningTasks();
      expect(useStore.getState().pointsBalance).toBe(balance - 10);
      expect(toasts.filter((t) => t.key === 'points-toast')).toEqual([
        { type: 'warning', content: '消耗 10 翎币', key: 'points-toast', duration: 2 },
      ]);
      expect(useStore.getState().pointsHistory[0]).toMatchObject({
        delta: -10,
        source: 'charge',
        target: 'points',
      });
      expect(localStorage.getItem('amq_points_balance')).toBe(String(balance - 10));
    } finally {
      Object.assign(service.state.users[0].points, { monthlyQuota: 0, monthlyConsumed: 0 });
    }
  });

  it('marks a failed task and shows the refund of its points', async () => {
    Object.assign(service.state.taskBehaviour, { fail: true, errorMessage: '模型超时' });
    const { taskId } = await submitTask({ taskType: 'drawing', prompt: 'p' });
    await waitFor(() => service.state.tasks.get(taskId).status === 'failed');
    await pollRunningTasks();
    expect(byId(taskId)).toMatchObject({ status: 'failed', errorMessage: '模型超时' });
    expect(toasts).toContainEqual({
      type: 'warning',
      content: '任务失败，已自动退还 10 翎币（模型超时）',
      key: 'refund-' + taskId,
      duration: 5,
    });
  });

  it('hands a finished image analysis to the report endpoint and marks it saved', async () => {
    const { taskId } = await submitTask({ taskType: 'image_analysis', prompt: '分析这张图' });
    await waitFor(() => service.state.tasks.get(taskId).status === 'completed');
    await pollRunningTasks();
    await waitFor(() => byId(taskId)?.resultData?.saved);
    const [file] = service.state.savedTextFiles.slice(-1);
    expect(file).toMatchObject({ root_path: '/shop', category: 'analysis' });
    expect(file.file_name).toMatch(/^analysis_\d{8}_\d{4}\.md$/);
    expect(file.content).toBe('# 图片分析报告\n\n> 提示词: 分析这张图\n\n【商品分析】分析这张图');
    expect(byId(taskId)!.resultData!.savedPath).toBe('analysis/' + file.file_name);
    expect(requestsTo(service, '/proxy/save-text-file').at(-1).hasAuthorization).toBe(false);
  });

  it('does not save while no shop is chosen, and sends nothing without numeric ids', async () => {
    useStore.setState({ currentProject: null });
    const { taskId } = await submitTask({ taskType: 'drawing', prompt: 'p' });
    await waitFor(() => service.state.tasks.get(taskId).status === 'completed');
    await pollRunningTasks();
    expect(byId(taskId)).toMatchObject({ status: 'success' });
    expect(saved).toHaveLength(0);
    const before = requestsTo(service, '/tasks/batch-poll').length;
    await pollRunningTasks();
    expect(requestsTo(service, '/tasks/batch-poll')).toHaveLength(before);
  });
});
