// The global task poller: while the layout is mounted, one timer keeps every running task of the store up to
// date whichever page started it. Every tick batch-polls the tasks with a service id, writes states, results
// and errors, updates the account's points and quota, flags long waits, hands finished results that no
// mounted page claims to the task ledger's runtime saver (taskLedger.ts), and reconciles placeholders whose
// submission reply was lost.
import { getAnalysisReportBase } from '@core/service/apiClient';
import { saveTextFileOnService } from '@core/service/api/media';
import { listTasks } from '@core/service/api/tasks';
import {
  isSubmissionInFlight,
  isTerminalStatus,
  type RunningTask,
  type RunningTaskResult,
} from './runningTask';
import { useStore } from '@core/session/store';
import { localStore } from '@core/session/storage';
import {
  batchPollTasks,
  getBatchStatus,
  normalizeBase64List,
  normalizeResultPaths,
  normalizeTaskStatus,
  type BatchPollEntry,
} from './taskRecords';
import { showToast } from './taskToast';
import {
  claimTaskSave,
  markTaskSaved,
  registerTaskSaver,
  resetTaskLedgerState,
  runtimeSave,
  runtimeSaveAll,
  saveTaskOnce,
  setTaskPlan,
  findLedgerTask,
} from './taskLedger';
import { analysisReportFileName } from '@core/shop/fileNames';

export const TICK_MS = 5000;
export const TIMEOUT_FLAG_MS = 120000;
export const RECONCILE_PAGE_SIZE = 30;
export const RECONCILE_BEFORE_MS = 30000;
export const RECONCILE_AFTER_MS = 300000;
export const GIVE_UP_MS = 300000;
export const POINTS_CHANGE_LIMIT = 5000;
export const GIVEN_UP_TEXT =
  '后端未找到对应任务（提交回执丢失，任务可能仍在生成，建议到图库确认后再决定是否重试）';
const ACTIVE = new Set(['queued', 'running', 'pending', 'unconfirmed']);

let started = false;
let timer: ReturnType<typeof setInterval> | null = null;
let reconciling = false;
const givenUp = new Set<string>();
/**
 * Whether an account reply has been seen in this page life. The store's quota fields start at 0 until the
 * first reply, so the first reply only sets the baseline and reports no change.
 */
let accountBaselineSeen = false;

const store = () => useStore.getState();
const findTask = (id: unknown) => store().runningTasks.find((t) => String(t.id) === String(id));

export function startTaskPoller(): void {
  if (started) return;
  started = true;
  void pollRunningTasks();
  timer = setInterval(() => void pollRunningTasks(), TICK_MS);
}

export function stopTaskPoller(): void {
  if (timer !== null) clearInterval(timer);
  timer = null;
  started = false;
}

/** Forgets the page-life state (the given-up placeholders, the account baseline); for a fresh page. */
export function resetTaskPollerState(): void {
  stopTaskPoller();
  reconciling = false;
  givenUp.clear();
  resetTaskLedgerState();
  accountBaselineSeen = false;
}

const num = (v: unknown): number | undefined => (typeof v === 'number' && Number.isFinite(v) ? v : undefined);

export interface AccountValues {
  balance: unknown;
  resourcePack: unknown;
  monthlyQuota: unknown;
  monthlyConsumed: unknown;
}

/**
 * The account change one reply reports, by precedence: the monthly remainder (quota − consumption) when it
 * moved, else the resource pack, else the balance. Old values that are not numbers count as 0; no change,
 * or one of 5000 points or more, gives null.
 */
export function accountChange(
  old: AccountValues,
  next: { balance: number; resourcePack: number; monthlyQuota: number; monthlyConsumed: number },
): { change: number; target: 'monthly' | 'resource' | 'points' } | null {
  const oldRemainder = (num(old.monthlyQuota) ?? 0) - (num(old.monthlyConsumed) ?? 0);
  const remainderChange = next.monthlyQuota - next.monthlyConsumed - oldRemainder;
  const packChange = next.resourcePack - (num(old.resourcePack) ?? 0);
  const balanceChange = next.balance - (num(old.balance) ?? 0);
  const [change, target] =
    remainderChange !== 0
      ? ([remainderChange, 'monthly'] as const)
      : packChange !== 0
        ? ([packChange, 'resource'] as const)
        : ([balanceChange, 'points'] as const);
  if (change === 0 || Math.abs(change) >= POINTS_CHANGE_LIMIT) return null;
  return { change, target };
}

function applyAccount(account: Record<string, unknown>): void {
  const raw = account.balance ?? account.pointsBalance;
  if (raw === undefined || raw === null) return;
  const s = store();
  const old = {
    balance: s.pointsBalance,
    resourcePack: s.resourcePack,
    monthlyQuota: s.monthlyQuota,
    monthlyConsumed: s.monthlyConsumed,
  };
  const balance = num(raw) ?? (Number.isFinite(Number(raw)) ? Number(raw) : 0);
  const pick = (v: unknown, current: unknown) => num(v) ?? num(current) ?? 0;
  const resourcePack = pick(account.resourcePack, old.resourcePack);
  const monthlyQuota = pick(account.monthlyQuota, old.monthlyQuota);
  const monthlyConsumed = pick(account.monthlyConsumed, old.monthlyConsumed);
  useStore.setState({ pointsBalance: balance, resourcePack, monthlyQuota, monthlyConsumed });
  // Storage full or unavailable: the store still holds the values.
  if (localStore.set('amq_points_balance', String(balance))) {
    localStore.set('amq_resource_pack', String(resourcePack));
  }
  const baseline = accountBaselineSeen;
  accountBaselineSeen = true;
  if (!baseline) return;

  const reported = accountChange(old, { balance, resourcePack, monthlyQuota, monthlyConsumed });
  if (!reported) return;
  const { change, target } = reported;
  const reason = change > 0 ? '退还 ' + change + ' 翎币' : '消耗 ' + -change + ' 翎币';
  s.addPointsChange({
    delta: change,
    balance,
    target,
    source: change > 0 ? 'refund' : 'charge',
    reason,
    ts: Date.now(),
  });
  if (change < 0) showToast('warning', reason, { key: 'points-toast', duration: 2 });
  else showToast('success', reason, { key: 'points-toast', duration: 3 });
}

const STATUS_RANK: Record<string, number> = { pending: 0, unconfirmed: 0, queued: 0, running: 1 };

/** Whether a reply's status may replace the record's: never out of a final status, never backwards. */
function mayMove(current: RunningTask, next: string): boolean {
  if (isTerminalStatus(current.status)) return false;
  if (isTerminalStatus(next)) return true;
  return (STATUS_RANK[next] ?? 0) >= (STATUS_RANK[String(current.status)] ?? 0);
}

function applyEntry(entry: BatchPollEntry): void {
  const id = entry.task_id;
  const status = normalizeTaskStatus(entry.status);
  // Read the record now, not when the tick began: an older reply of an overlapping tick must not undo
  // a newer one.
  const task = findTask(id);
  if (!task || !mayMove(task, status)) return;
  const s = store();
  if (status === 'success') {
    const paths = normalizeResultPaths(entry.resultLocalPaths ?? entry.result_local_paths);
    const base64 = normalizeBase64List(entry.base64Data ?? entry.base64_data);
    const previous = task.resultData ?? {};
    const resultData: RunningTaskResult = {
      imageUrls: paths,
      base64Data: base64,
      analysis: paths[0],
      directDownload: entry.directDownload ?? false,
    };
    if (previous.saved !== undefined) resultData.saved = previous.saved;
    if (previous.savedPaths !== undefined) resultData.savedPaths = previous.savedPaths;
    if (previous.savedPath !== undefined) resultData.savedPath = previous.savedPath;
    s.updateRunningTask(task.id, { status: 'success', resultUrl: paths[0], resultData });
    void runtimeSave(task.id);
    return;
  }
  if (status === 'failed') {
    const message = entry.errorMessage || entry.error || '任务失败';
    s.updateRunningTask(task.id, { status: 'failed', errorMessage: message });
    const points = Number(task.pointsConsumed) || 0;
    if (points > 0) {
      showToast('warning', '任务失败，已自动退还 ' + points + ' 翎币（' + message + '）', {
        key: 'refund-' + task.id,
        duration: 5,
      });
    }
    return;
  }
  if (task.status !== status) s.updateRunningTask(task.id, { status });
}

/** Ends the running tasks of batches whose progress is final (a failed read leaves them for the next tick). */
async function endFinishedBatches(batches: RunningTask[]): Promise<void> {
  for (const t of batches) {
    if (String(t.id).startsWith('batch-')) continue;
    try {
      const progress: any = await getBatchStatus(t.id);
      const status = String(progress?.status ?? '');
      if (status === 'completed' || Number(progress?.progress_percent) >= 100) {
        store().updateRunningTask(t.id, { status: 'success' });
      } else if (status === 'failed') {
        store().updateRunningTask(t.id, { status: 'failed', errorMessage: '批量任务失败' });
      }
    } catch (e) {
      console.warn('[TaskPoller] 批量任务进度读取失败:', (e as Error)?.message ?? e);
    }
  }
}

/** One tick of the poller. */
export async function pollRunningTasks(): Promise<void> {
  const active = store().runningTasks.filter((t) => ACTIVE.has(String(t.status)));
  // Finished results nobody saved yet: after a reload, results whose page is gone, failed saves again.
  runtimeSaveAll();
  void reconcileOrphanTasks();
  // A batch's own running task carries the batch id, which is no task id: it is followed by the
  // batch's progress instead.
  void endFinishedBatches(active.filter((t) => t.taskType === 'batch'));
  const numeric = active.filter((t) => typeof t.id === 'number' && t.taskType !== 'batch');
  if (numeric.length === 0) return;
  const now = Date.now();
  for (const t of numeric) {
    if (!t.timedout && typeof t.submittedAt === 'number' && now - t.submittedAt > TIMEOUT_FLAG_MS) {
      store().updateRunningTask(t.id, { timedout: true });
    }
  }
  let reply;
  try {
    reply = await batchPollTasks(numeric.map((t) => t.id));
  } catch (e) {
    console.warn('[TaskPoller] batch-poll 失败:', (e as Error)?.message ?? e);
    return;
  }
  applyAccount(reply.account as Record<string, unknown>);
  for (const entry of reply.results) {
    try {
      applyEntry(entry);
    } catch (e) {
      console.warn('[TaskPoller] 处理任务结果失败:', e);
    }
  }
}

/**
 * The page saves this task's result itself while it holds the claim (a ledger claim, see
 * taskLedger.ts); released unsaved, a finished result is saved by the runtime after all.
 */
export function holdResultSave(taskId: number | string): () => void {
  return claimTaskSave(taskId);
}

/** Marks a task's result as saved by its page (the runtime then never saves it). */
export function markResultSaved(taskId: number | string, paths: string[]): void {
  markTaskSaved(taskId, paths);
}

/** Saves a finished drawing into the current shop through the ledger, unless it is saved already. */
export async function autoSaveDrawingResult(
  taskId: number | string,
  taskType: string,
  inputs: string[],
  prompt: string,
): Promise<void> {
  const task = findLedgerTask(taskId);
  if (!task || inputs.length === 0) return;
  if (!task.savePlan)
    setTaskPlan(taskId, { kind: 'gallery', route: '/' + taskType, metadata: { prompt, taskType } });
  await saveTaskOnce(taskId);
}

async function writeAnalysisReport(root: string, text: string, prompt: string): Promise<string> {
  const fileName = analysisReportFileName();
  const content = '# 图片分析报告\n\n' + (prompt ? '> 提示词: ' + prompt + '\n\n' : '') + text;
  const res = await saveTextFileOnService(
    { root_path: root, category: 'analysis', file_name: fileName, content },
    getAnalysisReportBase() + '/api/v1',
  );
  if (res.status < 200 || res.status >= 300) throw new Error('保存分析报告失败: ' + res.status);
  return 'analysis/' + fileName;
}

// An image analysis's report goes to the service's text-file endpoint for the shop.
registerTaskSaver('analysis-report', {
  async save(ctx) {
    const text = ctx.inputs[0];
    if (!text) return [];
    const prompt = String(ctx.plan.metadata?.prompt ?? ctx.task.prompt ?? '');
    return [await writeAnalysisReport(ctx.rootPath, text, prompt)];
  },
});

/** Hands an image-analysis report to the service's text-file endpoint for the current shop, once. */
export async function saveAnalysisReport(
  taskId: number | string,
  text: string,
  prompt: string,
): Promise<void> {
  if (!text || !findLedgerTask(taskId)) return;
  await saveTaskOnce(taskId, async (ctx) => {
    const path = await writeAnalysisReport(ctx.rootPath, text, prompt);
    return [path];
  });
}

// Reconciliation.
/** First 120 characters of the prompt with white space runs folded, or empty below 20 characters. */
export function promptMatchKey(text: unknown): string {
  const t = typeof text === 'string' ? text.replace(/\s+/g, ' ').trim() : '';
  return t.length >= 20 ? t.slice(0, 120) : '';
}

const OFFSET_END = /(Z|[+-]\d{2}:?\d{2})$/;

/** The reading of a service time nearest to t0: as it stands, and without its zone as local time. */
function distanceTo(createdAt: unknown, t0: number): number {
  if (typeof createdAt !== 'string' || !createdAt) return Infinity;
  const readings: number[] = [];
  const a = Date.parse(createdAt);
  if (Number.isFinite(a)) readings.push(a);
  if (OFFSET_END.test(createdAt)) {
    const b = Date.parse(createdAt.replace(OFFSET_END, ''));
    if (Number.isFinite(b)) readings.push(b);
  }
  if (readings.length === 0) return Infinity;
  let best = readings[0];
  for (const r of readings) if (Math.abs(r - t0) < Math.abs(best - t0)) best = r;
  return best - t0;
}

interface Candidate {
  orphan: RunningTask;
  service: any;
  abs: number;
  strong: boolean;
  order: number;
}

export interface OrphanMatch {
  orphan: RunningTask;
  service: any;
  /** |createdAt − submittedAt| in milliseconds. */
  distance: number;
}

const serviceTime = (s: any): number => Date.parse(s?.createdAt ?? s?.created_at ?? '');

/**
 * The creation time, on the service's clock, before which no task of a placeholder submitted at t0 can
 * have been created: that of the newest listed task whose id this client knew before t0 (`acceptedAt`,
 * client time of a tracked id). Skew between the two clocks plays no part.
 */
function createdFloor(list: readonly any[], acceptedAt: ReadonlyMap<string, number>, t0: number): number {
  let floor = -Infinity;
  for (const s of list) {
    const known = acceptedAt.get(String(s?.id));
    if (known === undefined || known > t0) continue;
    const c = serviceTime(s);
    if (c > floor) floor = c;
  }
  return floor;
}

/**
 * Which listed service task each placeholder adopts. A candidate has the same task type (when both have
 * one), an id nobody tracks, a creation time from 30 s before to 300 s after the submission and, for a
 * prompt of 20 characters or more, a prompt that begins with the other's (strong). A task created before
 * one this client already knew when it submitted the placeholder (`acceptedAt`) is not its own (another
 * window's or device's task of the same prompt, for example). Strong candidates go first, then the
 * nearer; each placeholder and each service task is used once.
 */
export function matchOrphans(
  orphans: readonly RunningTask[],
  list: readonly any[],
  takenIds: ReadonlySet<string>,
  now: number,
  acceptedAt: ReadonlyMap<string, number> = new Map(),
): OrphanMatch[] {
  const candidates: Candidate[] = [];
  for (const orphan of orphans) {
    const t0 = orphan.submittedAt ?? now;
    const k = promptMatchKey(orphan.prompt);
    const floor = createdFloor(list, acceptedAt, t0);
    for (const s of list) {
      if (!s || takenIds.has(String(s.id))) continue;
      const sType = s.taskType ?? s.task_type;
      if (orphan.taskType && sType && orphan.taskType !== sType) continue;
      if (serviceTime(s) < floor) continue;
      const d = distanceTo(s.createdAt ?? s.created_at, t0);
      if (!(d >= -RECONCILE_BEFORE_MS && d <= RECONCILE_AFTER_MS)) continue;
      const sk = promptMatchKey(s.prompt);
      const strong = k !== '' && sk !== '' && (k.startsWith(sk) || sk.startsWith(k));
      if (k !== '' && !strong) continue;
      candidates.push({ orphan, service: s, abs: Math.abs(d), strong, order: candidates.length });
    }
  }
  candidates.sort((a, b) =>
    a.strong !== b.strong ? (a.strong ? -1 : 1) : a.abs !== b.abs ? a.abs - b.abs : a.order - b.order,
  );
  const assigned = new Set<string>();
  const used = new Set(takenIds);
  const out: OrphanMatch[] = [];
  for (const c of candidates) {
    const orphanId = String(c.orphan.id);
    const sid = String(c.service.id);
    if (assigned.has(orphanId) || used.has(sid)) continue;
    assigned.add(orphanId);
    used.add(sid);
    out.push({ orphan: c.orphan, service: c.service, distance: c.abs });
  }
  return out;
}

/**
 * Adopts the service's task for placeholders whose reply was lost, or gives them up after 300 s. A
 * placeholder whose request is still on its way is left to its reply: adopting a listed task for it then
 * could take a task its reply does not name (a request the browser sent again after a closed connection).
 */
export async function reconcileOrphanTasks(): Promise<void> {
  if (reconciling) return;
  const orphans = store().runningTasks.filter(
    (t) =>
      typeof t.id === 'string' &&
      t.id.startsWith('pending-') &&
      !givenUp.has(t.id) &&
      !isSubmissionInFlight(t.id),
  );
  if (orphans.length === 0) return;
  reconciling = true;
  try {
    let list: any[];
    try {
      const reply: any = await listTasks({ page: 1, page_size: RECONCILE_PAGE_SIZE });
      list = Array.isArray(reply?.tasks) ? reply.tasks : Array.isArray(reply?.data) ? reply.data : [];
    } catch (e) {
      console.warn('[reconcile] 拉取最近任务失败:', (e as Error)?.message ?? e);
      return;
    }
    // An empty list still lets old placeholders be given up below: the service has no task for them.
    const now = Date.now();
    const tracked = store().runningTasks.filter((t) => typeof t.id === 'number');
    const taken = new Set(tracked.map((t) => String(t.id)));
    const acceptedAt = new Map(
      tracked.filter((t) => typeof t.acceptedAt === 'number').map((t) => [String(t.id), t.acceptedAt!]),
    );
    // Placeholders removed while the list was on its way are left out.
    const present = orphans.filter((o) => findTask(o.id));
    const assigned = new Set<string>();
    for (const m of matchOrphans(present, list, taken, now, acceptedAt)) {
      const orphanId = String(m.orphan.id);
      const sid = String(m.service.id);
      assigned.add(orphanId);
      const status = normalizeTaskStatus(m.service.status);
      const paths = normalizeResultPaths(m.service.resultLocalPaths ?? m.service.result_local_paths);
      const id = typeof m.service.id === 'number' ? m.service.id : Number(m.service.id);
      const patch: Partial<RunningTask> = {
        id,
        reconciledFrom: orphanId,
        acceptedAt: now,
        status,
        resultUrl: paths[0],
        errorMessage: status === 'failed' ? m.service.errorMessage || '任务失败' : undefined,
      };
      if (paths.length > 0 && !m.orphan.resultData) patch.resultData = { imageUrls: paths };
      store().updateRunningTask(m.orphan.id, patch);
      console.log(
        '[reconcile] 占位任务 ' +
          orphanId +
          ' → 后端 #' +
          sid +
          ' (' +
          status +
          ')，距离 ' +
          Math.round(m.distance / 1000) +
          's',
      );
      // A task that finished before it was adopted is never polled again: its result is saved now.
      const adopted = findTask(id);
      if (status === 'success' && adopted) void runtimeSave(adopted.id);
    }
    for (const orphan of orphans) {
      const id = String(orphan.id);
      if (assigned.has(id)) continue;
      if (now - (orphan.submittedAt ?? now) > GIVE_UP_MS) {
        givenUp.add(id);
        store().updateRunningTask(orphan.id, { status: 'failed', errorMessage: GIVEN_UP_TEXT });
        console.warn('[reconcile] 占位任务 ' + id + ' 超过 ' + 300 + 's 未在后端出现，判定为提交未成功');
      }
    }
  } finally {
    reconciling = false;
  }
}
