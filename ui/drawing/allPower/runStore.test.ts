// The all-purpose drawing run against the stand-in: results arrive in the order their tasks finish and are
// saved once into the set's names, however the page mounts or the poller reports.
import { readdirSync } from 'node:fs';
import { beforeEach, describe, expect, it } from 'vitest';
import { useStore } from '@core/session/store';
import { emitTaskCancelled } from '@core/tasks/pollTask';
import { pollRunningTasks } from '@core/tasks/taskPoller';
import { submitDrawing } from '@kit/drawing';
import { shopRigForFile, waitFor } from '@test/taskHarness';
import { TASK_TYPE } from './allPowerModel';
import {
  resetRunForTests,
  startRun,
  useAllPowerRun,
  watchRun,
  type AllPowerGenerationContext,
} from './runStore';

const TITLE = '超能-测试店-nano-banana-2-默认尺寸-001';

const rig = shopRigForFile();
beforeEach(() => resetRunForTests());

const context = (taskIds: Array<number | string>): AllPowerGenerationContext => ({
  taskIds,
  handledTaskIds: [],
  saveRootPath: rig.root,
  storeName: '测试店',
  sizeString: '',
  pngMetadata: {
    prompt: '[构图与视图要求]\n画面用途/布局类型：道具设定图\n一只杯子',
    model: 'nano-banana-2',
  },
  groupPrefix: 'draw-test-abcd',
  setTitle: TITLE,
});

const submit = (n: number) =>
  submitDrawing(
    '一只杯子',
    {
      modelId: 'nano-banana-2',
      sizeValue: { ratio: '1:1', resolution: '1K' },
      taskType: TASK_TYPE,
      billing_task_id: TASK_TYPE,
    },
    n,
  );

/** Ticks the poller until the run stops generating. */
async function runToEnd(): Promise<void> {
  await waitFor(() => {
    void pollRunningTasks();
    return !useAllPowerRun.getState().generating;
  }, 15000);
}

const savedNames = () => {
  try {
    return readdirSync(rig.host.pathOf(rig.root, 'gallery/quanneng-huitu')).sort();
  } catch {
    return [];
  }
};

describe('an all-purpose drawing run', () => {
  it('with one of three refused ends after the two, saving them as results 1 and 2 in arrival order', async () => {
    rig.service.switches.set({ path: '/tasks/drawing', status: 400, detail: '积分不足', times: 1 });
    // The tasks end when the test says, the later-submitted one first.
    rig.service.state.taskBehaviour.hold = true;
    const ids = await submit(3);
    expect(ids).toHaveLength(2);
    startRun(context(ids));
    rig.service.state.tasks.get(Number(ids[1])).finishNow();
    await waitFor(() => {
      void pollRunningTasks();
      return savedNames().length === 1;
    }, 15000);
    rig.service.state.tasks.get(Number(ids[0])).finishNow();
    await runToEnd();
    await waitFor(() => savedNames().length === 2);
    expect(savedNames()).toEqual([TITLE + '-结果-001.png', TITLE + '-结果-002.png']);
    // The later-submitted task finished first and became result 1.
    const byTask = useStore.getState().runningTasks.filter((t) => ids.includes(t.id));
    expect(byTask.find((t) => t.id === ids[1])?.resultData?.savedPaths?.[0]).toContain('结果-001');
    expect(useAllPowerRun.getState().results).toHaveLength(2);
  });

  it('ends at once when every submission was refused', async () => {
    rig.service.switches.set({ path: '/tasks/drawing', status: 400, detail: '积分不足' });
    const ids = await submit(2);
    expect(ids).toEqual([]);
    startRun(context(ids));
    expect(useAllPowerRun.getState().generating).toBe(false);
  });

  it('ends when one of its tasks is cancelled', async () => {
    rig.service.state.taskBehaviour.durationMs = 60000;
    const ids = await submit(2);
    startRun(context(ids));
    expect(useAllPowerRun.getState().generating).toBe(true);
    emitTaskCancelled(ids[0]);
    expect(useAllPowerRun.getState().generating).toBe(false);
  });

  it('saves once when the page mounts again while the poller reports the success again', async () => {
    const ids = await submit(1);
    startRun(context(ids));
    watchRun();
    await runToEnd();
    // A second mount and a repeated report of the same success.
    watchRun();
    const task = useStore.getState().runningTasks.find((t) => t.id === ids[0])!;
    useStore.getState().updateRunningTask(task.id, { resultData: { ...task.resultData } });
    await pollRunningTasks();
    await new Promise((r) => setTimeout(r, 300));
    expect(savedNames()).toEqual([TITLE + '-结果-001.png']);
    expect(useAllPowerRun.getState().results).toHaveLength(1);
  });
});
