// The automation console's rules: status colours, counters, the bodies of a run and a demo run, and the
// tasks shown beside a run.

type Rec = Record<string, any>;

export const RUN_STATUS_COLORS: Readonly<Record<string, string>> = {
  PENDING: 'default',
  RUNNING: 'processing',
  SUCCESS: 'success',
  FAILED: 'error',
  CANCELLED: 'warning',
  queued: 'blue',
  running: 'processing',
  success: 'success',
  failed: 'error',
  cancelled: 'default',
};
export const runColor = (s: unknown) => RUN_STATUS_COLORS[String(s)] ?? 'default';

export function runCounters(runs: readonly Rec[]) {
  return {
    running: runs.filter((r) => r.status === 'PENDING' || r.status === 'RUNNING').length,
    finished: runs.filter((r) => ['SUCCESS', 'FAILED', 'CANCELLED'].includes(r.status)).length,
    total: runs.length,
  };
}

export function createRunBody(form: Rec) {
  const body: {
    name: string;
    trigger_source: string;
    project_id?: string;
    context: { goal?: string; notes?: string };
  } = {
    name: form.name,
    trigger_source: form.triggerSource || 'manual',
    context: { goal: form.goal, notes: form.notes },
  };
  if (form.projectId !== undefined && form.projectId !== null && form.projectId !== '')
    body.project_id = String(form.projectId);
  return body;
}

export const demoRunBody = (now = Date.now()) => ({
  name: '自动开发演示-' + now,
  trigger_source: 'ui-demo',
  context: { goal: '验证自动开发系统底座是否可用', notes: '由 /dev 页面创建' },
});

/** The run's own tasks, else the loaded tasks of its project. */
export function relatedTasks(run: Rec, tasks: readonly Rec[]): Rec[] {
  if (Array.isArray(run.tasks) && run.tasks.length > 0) return run.tasks;
  if (run.projectId === undefined || run.projectId === null || run.projectId === '') return [];
  return tasks.filter((t) => String(t.projectId ?? t.project_id ?? '') === String(run.projectId));
}
