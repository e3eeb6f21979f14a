// A generation run: every position's submission built and sent, the set file written with the queued slots,
// then every position waited for and saved together (lost receipts looked up meanwhile).
import type { SubmitTaskInput } from '@core/tasks/unifiedSubmit';
import { submitTask } from '@core/tasks/unifiedSubmit';
import { showToast } from '@core/tasks/taskToast';
import type { EngineCore } from './core';
import { finishPosition } from './finish';
import { idText, makeGroupId } from './helpers';
import { reconcile } from './reconcile';
import { newSetTitle, slotSavePlan } from './results';
import type { OpenPosition, SetPositionTask, SetRunRequest } from './types';
import { errorMessageText } from '@core/service/errors';

export async function generate(core: EngineCore, run: SetRunRequest): Promise<void> {
  // A second press while a run's submissions go out starts nothing (it would pay for the set twice).
  if (core.submitting) {
    showToast('warning', '正在提交本组任务，请勿重复点击');
    return;
  }
  core.submitting = true;
  const submissionsDone = () => {
    core.submitting = false;
  };
  try {
    await generateRun(core, run, submissionsDone);
  } finally {
    submissionsDone();
  }
}

/** A run: its submissions (then `submissionsDone`), then its waits. */
async function generateRun(core: EngineCore, run: SetRunRequest, submissionsDone: () => void): Promise<void> {
  // A run refused by its guard leaves the shown set and the running runs as they were.
  let myRun = -1;
  const isLatest = () => myRun === core.runCounter && !core.disposed;
  const groupId = makeGroupId(core.profile.groupPrefix);
  const rootPath = core.rootOf(run.rootPath);
  const storeName = run.storeName ?? '';
  const startedAt = new Date().toISOString();
  const startRun = () => {
    myRun = ++core.runCounter;
    core.lastRunGroupId = groupId;
    core.board.set({ groupId, tasks: [], title: undefined });
  };
  // A guarded run takes the list only once its guard lets it go.
  if (run.guard) core.board.set({ generating: true });
  else {
    startRun();
    core.board.set({ generating: true });
  }

  const title = await newSetTitle(core, rootPath, run.titleParts, 1);
  if (isLatest()) core.board.set({ title });
  const positions = run.positions.map((p, i) => ({ ...p, seq: i + 1 }));

  type Prepared = { input?: SubmitTaskInput; error?: string };
  const prepareOne = async (p: (typeof positions)[number]): Promise<Prepared> => {
    try {
      return { input: await run.submission(p, { groupId, seq: p.seq, title }) };
    } catch (e) {
      return { error: errorMessageText(e, '提交失败', { detail: 'text' }) };
    }
  };
  const metadataFor = (p: (typeof positions)[number], prompt: string) =>
    run.metadata(p, { groupId, seq: p.seq, title, prompt, layout: p.layout, regenerated: false });
  const planOf = (i: number, input: SubmitTaskInput) => {
    const p = positions[i];
    return slotSavePlan(core, {
      rootPath,
      setId: groupId,
      slot: p.positionId,
      naming: { title, label: p.positionLabel, seq: p.seq, storeName },
      metadata: metadataFor(p, input.prompt ?? ''),
      data: {
        taskType: core.profile.taskType,
        prompt: input.prompt ?? '',
        ...(p.layout ? { layout: p.layout } : {}),
      },
    });
  };
  const submitOne = async (
    p: Prepared,
    i: number,
  ): Promise<{ taskId: string; tempId?: string; error?: string }> => {
    if (!p.input) return { taskId: '', error: core.profile.submitErrorMessage ? p.error : undefined };
    try {
      const reply = await submitTask({ ...p.input, savePlan: planOf(i, p.input), claims: core.claims });
      const taskId = idText(reply.taskId);
      if (taskId) core.claim(taskId);
      return { taskId };
    } catch (e) {
      const tempId = (e as { __amqkTempId?: unknown })?.__amqkTempId;
      if (typeof tempId === 'string' && tempId) {
        // This run looks it up: a page resuming the shown list meanwhile must not look it up a second time.
        core.reconciling.add(tempId);
        return { taskId: '', tempId };
      }
      const message = errorMessageText(e, '提交失败', { detail: 'text' });
      core.reportServiceError(message);
      return { taskId: '', error: core.profile.submitErrorMessage ? message : '提交失败' };
    }
  };
  let prepared: Prepared[];
  let submitted: Array<{ taskId: string; tempId?: string; error?: string }>;
  if (run.guard) {
    // Every submission is built first, so a guard can refuse the whole run before anything goes out.
    prepared = await Promise.all(positions.map(prepareOne));
    const refusal = run.guard(prepared.flatMap((p) => (p.input ? [p.input] : [])));
    if (refusal) {
      core.board.set({ generating: false });
      showToast('error', refusal);
      return;
    }
    startRun();
    core.board.set({ title });
    submitted = await Promise.all(prepared.map((p, i) => submitOne(p, i)));
  } else {
    // Without a guard each position goes out as soon as its own submission is built.
    const both = await Promise.all(
      positions.map(async (p, i) => {
        const prep = await prepareOne(p);
        return { prep, sub: await submitOne(prep, i) };
      }),
    );
    prepared = both.map((b) => b.prep);
    submitted = both.map((b) => b.sub);
  }
  const prompts = prepared.map((p) => p.input?.prompt ?? '');
  const metadataOf = (i: number) => metadataFor(positions[i], prompts[i]);

  const tasks: SetPositionTask[] = positions.map((p, i) => {
    const s = submitted[i];
    return {
      positionId: p.positionId,
      positionLabel: p.positionLabel,
      taskId: s.taskId,
      status: s.taskId ? 'queued' : s.tempId ? 'unconfirmed' : 'failed',
      versions: [],
      currentVersion: 0,
      prompt: prompts[i],
      ...(p.layout ? { layout: p.layout } : {}),
      ...(s.taskId || s.tempId ? {} : { error: s.error || '提交失败' }),
      ...(s.tempId ? { tempId: s.tempId } : {}),
    };
  });
  if (isLatest()) core.board.set({ tasks, generating: false });
  submissionsDone();
  const accepted = submitted.filter((s) => s.taskId).length;
  showToast(
    'info',
    core.profile.submittedText?.(accepted) ?? `已提交 ${accepted} 个位置，结果到达后自动显示`,
  );

  const set = { groupId, rootPath, storeName, title, startedAt };
  /** The position of place i as it is waited for (a task id, when it has one, follows its label). */
  const waitOf = (i: number) => {
    const p = positions[i];
    return {
      positionId: p.positionId,
      positionLabel: p.positionLabel,
      seq: p.seq,
      prompt: prompts[i],
      ...(p.layout ? { layout: p.layout } : {}),
      metadata: metadataOf(i),
    };
  };
  const open: OpenPosition[] = positions.flatMap((_, i) => {
    const taskId = submitted[i].taskId;
    if (!taskId) return [];
    const { positionId, positionLabel, ...rest } = waitOf(i);
    return [{ positionId, positionLabel, taskId, ...rest }];
  });
  core.openSets.add({ ...set, header: run.header, positions: open });

  try {
    await core.updateManifest(rootPath, groupId, {
      ...run.header,
      groupId,
      createdAt: startedAt,
      title,
      images: positions.map((p, i) => ({
        positionId: p.positionId,
        positionLabel: p.positionLabel,
        fileName: '',
        prompt: prompts[i],
        ...(p.layout ? { layout: p.layout } : {}),
        imageSeq: p.seq,
        setTitle: title,
        taskId: submitted[i].taskId,
        status: submitted[i].taskId || submitted[i].tempId ? 'queued' : 'failed',
        ...(submitted[i].taskId || submitted[i].tempId ? {} : { error: submitted[i].error || '提交失败' }),
      })),
    });
  } catch (e) {
    console.warn(`${core.runTag} 初始化套图 JSON 失败:`, e);
  }

  const waits: Promise<void>[] = open.map((pos) => finishPosition(core, set, pos, isLatest));
  const lost = positions.flatMap((_, i) => {
    const tempId = submitted[i].tempId;
    return tempId ? [{ tempId, pos: waitOf(i) }] : [];
  });
  if (lost.length > 0) waits.push(reconcile(core, set, lost, isLatest));
  await Promise.all(waits);
  for (const s of submitted) if (s.taskId) core.handled.delete(s.taskId);
  if (!core.disposed)
    window.dispatchEvent(new CustomEvent(core.profile.finalizedEvent, { detail: { groupId } }));
}
