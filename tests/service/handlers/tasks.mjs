// Task submission, polling, listing and cancelling, and the task websocket. A submitted task moves from
// pending to processing to completed (or failed, see `state.taskBehaviour`) on its own; image results are
// PNG files served under "/api/v1/media/generated/", drawn from what the task asked for.
import { HttpError } from '../lib/router.mjs';
import { hostedBytes, resultFileName, typedResult, resultRecipe } from '../lib/pictures.mjs';
import { resultFormatOf } from '../lib/resultFormats.mjs';
import { recordDrawing, recordToolRequest } from '../lib/toolRequests.mjs';
import { analysisAnswer, coverageKeys, SUPER_PROMPT_END, superAnalysisAnswer } from '../lib/setAnswers.mjs';
import { AUDIO_TONES, isMediaTask, isMusicTask, mediaResult, soundSeconds } from '../lib/media.mjs';
import { storyboardAnswer } from '../lib/storyboardAnswers.mjs';

const LANGUAGE_TASKS = new Set([
  'image_analysis',
  'detail_page_analyze',
  'text_generation',
  'creative',
  'video_clone_analysis',
]);
const POINTS_PER_TASK = 10;

/**
 * The charge of a task. A language task (its task type's primary model kind is "language": image analysis,
 * chat, creative expansion) is priced from the catalogue as the client estimates it: the language model it
 * names (by id or model name, else the task type's own) at its base cost times the type's level multiplier,
 * per call. Other tasks keep the flat charge the stand-in has always made.
 */
export function taskCharge(state, taskType, params = {}) {
  const type = (state.taskTypes ?? []).find((t) => (t.task_id ?? t.taskId) === taskType);
  const kind = String(type?.primary_model_type ?? type?.primaryModelType ?? '').replace(/^llm$/, 'language');
  if (!type || kind !== 'language') return POINTS_PER_TASK;
  const models = (state.models ?? []).filter((m) => m.model_type === 'language');
  const named = [params?.model_id, params?.modelId, params?.model].filter(
    (v) => v !== undefined && v !== null && String(v).trim() !== '',
  );
  const matches = (m, key) =>
    [m.id, m.model_name, m.display_name, m.alias].some(
      (f) => f !== undefined && String(f) === String(key).trim(),
    );
  const own = type.llm_model_id ?? type.llmModelId;
  const model =
    named.map((k) => models.find((m) => matches(m, k))).find(Boolean) ??
    models.find((m) => own !== null && own !== undefined && String(m.id) === String(own)) ??
    models.find((m) => m.is_default) ??
    models[0];
  const level = Number(type.level_multiplier ?? type.levelMultiplier);
  if (!model || !(level > 0)) return POINTS_PER_TASK;
  const base = Number(model.base_cost ?? model.billing?.base_cost ?? 10);
  return Math.max(0, Math.floor(base * level));
}

/** Records a sound task's pitch and length (`state.sounds`), the pitches taken in turn. */
function nextSound(state, taskId, taskType, params) {
  const sound = {
    taskId,
    kind: isMusicTask(taskType, params) ? 'music' : 'speech',
    frequency: AUDIO_TONES[state.sounds.length % AUDIO_TONES.length],
    seconds: soundSeconds(taskType, params),
  };
  state.sounds.push(sound);
  return sound;
}

function message(task) {
  return {
    type: 'task_status',
    task_id: task.id,
    status: task.status,
    errorMessage: task.errorMessage || undefined,
    resultLocalPaths: task.resultLocalPaths,
    resultBase64: task.resultBase64 ?? [],
  };
}

export function setStatus(state, task, status, patch = {}) {
  if (task.status === 'cancelled') return;
  Object.assign(task, patch, { status });
  if (status === 'processing' && !task.startedAt) task.startedAt = new Date().toISOString();
  state.events.emit(`task:${task.id}`, message(task));
}

/** Adds a billing record ({kind, pointsCost, pointsRefunded, taskId, taskType, pointsAfter, userId}). */
export function addBillingRecord(
  state,
  { userId, kind, pointsCost = 0, pointsRefunded = 0, taskId, taskType, pointsAfter, createdAt },
) {
  state.billingRecords.push({
    id: state.nextBillingId++,
    userId,
    createdAt: createdAt ?? new Date().toISOString(),
    kind,
    pointsCost,
    pointsRefunded,
    taskId: taskId ?? null,
    taskType: taskType ?? '',
    metadata: pointsAfter === undefined ? '{}' : JSON.stringify({ pointsAfter }),
  });
}

function userNamed(state, username = 'seller') {
  const user = state.users.find((u) => u.username === username);
  if (!user) throw new Error(`no stand-in user ${username}`);
  return user;
}

/**
 * A task record as the service would hold it, for statistics and records tests: any of its fields
 * (taskType, status, costPoints, productName, createdAt, startedAt, finishedAt, refunded, model).
 */
export function seedTask(state, { username, ...fields }) {
  const user = userNamed(state, username);
  const id = fields.id ?? state.nextTaskId++;
  const task = {
    id,
    userId: user.id,
    taskType: 'drawing',
    status: 'completed',
    prompt: '',
    params: {},
    resultLocalPaths: [],
    resultBase64: [],
    directDownload: false,
    errorMessage: '',
    pointsCost: fields.costPoints ?? 0,
    costPoints: fields.costPoints ?? 0,
    productName: '',
    createdAt: new Date().toISOString(),
    startedAt: null,
    finishedAt: null,
    ...fields,
  };
  state.tasks.set(id, task);
  return task;
}

export function seedBillingRecord(state, { username, ...fields }) {
  addBillingRecord(state, { ...fields, userId: userNamed(state, username).id });
}

/** The status a call record shows: the service's own words mapped to the record's. */
const RECORD_STATUS = { completed: 'success', processing: 'running', pending: 'queued' };

/** Creates a task for a user, charges its points and schedules its progress. */
export function createTask(state, { user, origin, taskType, prompt, params, text, behaviour }) {
  const failure = takeTaskFailure(state, taskType);
  if (failure?.stage === 'submit')
    throw new HttpError(failure.status ?? 500, failure.errorMessage ?? '提交失败');
  // A position's own behaviour (set by tests per `position_id`) over the service-wide one.
  const own = behaviour ?? {};
  const taskBehaviour = { ...state.taskBehaviour, ...own };
  const cost = taskCharge(state, taskType, params);
  if (user.points.balance < cost) throw new HttpError(400, '积分不足，请充值后再试');
  user.points.balance -= cost;
  const id = state.nextTaskId++;
  const task = {
    id,
    userId: user.id,
    taskType,
    status: 'pending',
    prompt: prompt ?? '',
    params: params ?? {},
    resultLocalPaths: [],
    resultBase64: [],
    directDownload: false,
    errorMessage: '',
    pointsCost: cost,
    costPoints: cost,
    model: params?.model ?? '',
    productName: params?.product_name ?? params?.productName ?? '',
    createdAt: new Date().toISOString(),
    startedAt: null,
    finishedAt: null,
  };
  addBillingRecord(state, {
    userId: user.id,
    kind: 'confirmed',
    pointsCost: cost,
    taskId: id,
    taskType,
    pointsAfter: user.points.balance,
  });
  if (text === undefined && !LANGUAGE_TASKS.has(taskType) && !isMediaTask(taskType)) {
    // What the result picture is drawn from; kept out of the task's JSON records.
    Object.defineProperty(task, 'picture', { value: resultRecipe(state, taskType, params) });
    // The form the result answers in, fixed when the task is submitted.
    Object.defineProperty(task, 'resultFormat', { value: resultFormatOf(taskBehaviour) });
  }
  // A language task answers the next scripted answer of its type, taken when it is submitted.
  const queue =
    text === undefined && LANGUAGE_TASKS.has(taskType) ? state.answerQueues.get(taskType) : undefined;
  let scripted =
    queue && queue.length > 0
      ? queue.shift()
      : text === undefined && LANGUAGE_TASKS.has(taskType)
        ? storyboardAnswer(state, taskType, params)
        : undefined;
  // A set page's creative analysis answers every position key that its prompt asks for; the super detail
  // page's (its prompt ends with its own request line) with brand DNA and suggested values besides.
  const keys = taskType === 'image_analysis' ? coverageKeys(prompt) : [];
  if (scripted === undefined && keys.length > 0)
    scripted = String(prompt ?? '').includes(SUPER_PROMPT_END)
      ? superAnalysisAnswer(keys)
      : analysisAnswer(keys);
  state.tasks.set(id, task);
  // A "reply" rule: the task is created and charged, and the reply to its submission is lost.
  if (failure?.stage === 'reply') task.replyLost = true;
  const { failPromptText } = taskBehaviour;
  // Failing every task, those whose prompt holds the given text, or those a failure rule names.
  const fail =
    taskBehaviour.fail ||
    (typeof failPromptText === 'string' &&
      failPromptText !== '' &&
      String(prompt ?? '').includes(failPromptText)) ||
    (failure !== undefined && failure.stage !== 'submit' && failure.stage !== 'reply');
  const errorMessage = failure?.errorMessage ?? taskBehaviour.errorMessage;
  // A test may give each submission its own duration, taken in submission order.
  const schedule = state.taskBehaviour.scheduleMs;
  const durationMs =
    Array.isArray(schedule) && schedule.length > 0 ? Number(schedule.shift()) : taskBehaviour.durationMs;
  const results = Math.max(1, Math.floor(Number(taskBehaviour.resultCount) || 1));
  const t1 = setTimeout(
    () => task.status === 'pending' && setStatus(state, task, 'processing'),
    Math.max(1, durationMs / 3),
  );
  const finish = () => {
    if (task.status === 'cancelled') return;
    if (fail) {
      user.points.balance += cost;
      task.refunded = true;
      addBillingRecord(state, {
        userId: user.id,
        kind: 'refunded',
        pointsRefunded: cost,
        taskId: id,
        taskType,
        pointsAfter: user.points.balance,
      });
      setStatus(state, task, 'failed', { errorMessage, finishedAt: new Date().toISOString() });
    } else if (isMediaTask(taskType)) {
      // A clip or a sound: a real file made with ffmpeg, served under the generated files. Each sound
      // takes the next pitch and is recorded, so a test can tell which sounds a film holds.
      const sound = taskType === 'image_to_video' ? undefined : nextSound(state, id, taskType, params);
      mediaResult(taskType, params, {
        silentClips: state.settings.silentClips,
        frequency: sound?.frequency,
      }).then(
        (media) => {
          if (task.status === 'cancelled') return;
          const name = `task-${id}.${media.ext}`;
          state.generatedMedia.set(name, media);
          setStatus(state, task, 'completed', {
            resultLocalPaths: [`${origin}/api/v1/media/generated/${name}`],
            finishedAt: new Date().toISOString(),
          });
        },
        (e) => setStatus(state, task, 'failed', { errorMessage: String(e.message ?? e) }),
      );
    } else {
      const result = task.picture ? null : (text ?? scripted ?? `【商品分析】${prompt ?? ''}`);
      if (result === null && taskBehaviour.base64) {
        // Results answered as Base64 PNG data instead of paths (beside an address that fails to
        // download when `brokenUrl` is set too).
        const resultBase64 = Array.from({ length: results }, () =>
          typedResult(task).bytes.toString('base64'),
        );
        setStatus(state, task, 'completed', {
          resultLocalPaths: taskBehaviour.brokenUrl
            ? [`${origin}/api/v1/media/generated/missing-${resultFileName(task, 1)}`]
            : [],
          resultBase64,
          finishedAt: new Date().toISOString(),
        });
        return;
      }
      const names = Array.from({ length: result === null ? results : 1 }, (_, i) =>
        resultFileName(task, i + 1),
      );
      if (result === null)
        for (const name of names)
          state.generatedMetadata.set(name, { prompt: task.prompt, taskType: task.taskType });
      // An address that fails to download: the file was never kept.
      const served = (name) => (taskBehaviour.brokenUrl ? `missing-${name}` : name);
      const paths =
        result !== null ? [result] : names.map((name) => `${origin}/api/v1/media/generated/${served(name)}`);
      setStatus(state, task, 'completed', { resultLocalPaths: paths, finishedAt: new Date().toISOString() });
    }
  };
  // A held task (`hold`) finishes only when the test ends it (`finishNow`).
  const t2 = taskBehaviour.hold ? undefined : setTimeout(finish, durationMs);
  state.events.once('shutdown', () => {
    clearTimeout(t1);
    clearTimeout(t2);
  });
  // Tests end a task at the moment they choose (kept out of the task's JSON records).
  Object.defineProperty(task, 'finishNow', {
    value: () => {
      clearTimeout(t1);
      clearTimeout(t2);
      if (!['completed', 'failed', 'cancelled'].includes(task.status)) finish();
    },
  });
  return { task, cost };
}

/**
 * The failure rule that applies to the next task of a type (`state.taskFailures`: {taskType, after = 0,
 * times = 1, stage: "submit" | "result", errorMessage, status}): tasks of the type are counted, the first
 * `after` pass, the next `times` fail at submission (an HTTP error) or when they end.
 */
function takeTaskFailure(state, taskType) {
  const seen = (state.taskTypeCounts.get(taskType) ?? 0) + 1;
  state.taskTypeCounts.set(taskType, seen);
  return state.taskFailures.find((r) => {
    if (r.taskType !== taskType) return false;
    const after = r.after ?? 0;
    return seen > after && seen <= after + (r.times ?? 1);
  });
}

function pollReply(state, task) {
  if (state.taskBehaviour.altNames) {
    return {
      status: task.status,
      result_local_paths: task.resultLocalPaths,
      base64_data: task.resultBase64,
      error: task.errorMessage,
    };
  }
  return {
    status: task.status,
    resultLocalPaths: task.resultLocalPaths,
    base64Data: task.resultBase64,
    errorMessage: task.errorMessage,
  };
}

function record(task) {
  const { userId: _u, ...rest } = task;
  return rest;
}

const SUBMIT_PATHS = [
  '/tasks/drawing',
  '/tasks/submit/inpaint',
  '/tasks/submit/remove-background',
  '/tasks/submit/background-replace',
  '/tasks/submit/outpaint',
  '/tasks/submit/image-to-video',
  '/tasks/submit/tts-speech',
  '/tasks/submit/video-clone-analysis',
  '/tasks/submit/video-clone-storyboard',
  '/tasks/submit/video-clone-shot',
  '/prompts/image-analysis',
  '/prompts/text-generation',
];

/** The post-process endpoints read their `image_url` themselves: only pictures the service can read. */
const READS_IMAGE_URL = new Set([
  '/tasks/submit/inpaint',
  '/tasks/submit/remove-background',
  '/tasks/submit/background-replace',
  '/tasks/submit/outpaint',
]);

const DEFAULT_TYPE = {
  '/tasks/submit/inpaint': 'inpaint',
  '/tasks/submit/remove-background': 'remove_bg',
  '/tasks/submit/background-replace': 'background_replace',
  '/tasks/submit/outpaint': 'outpaint',
  '/tasks/submit/image-to-video': 'image_to_video',
  '/tasks/submit/tts-speech': 'tts_speech',
  '/tasks/submit/video-clone-analysis': 'video_clone_analysis',
  '/tasks/submit/video-clone-storyboard': 'video_clone_storyboard',
  '/tasks/submit/video-clone-shot': 'video_clone_shot',
  '/prompts/image-analysis': 'image_analysis',
  '/prompts/text-generation': 'text_generation',
};

/** Groups call records per user in order of first appearance, as the service may send them. */
function groupRecords(records) {
  const groups = new Map();
  for (const r of records) {
    let g = groups.get(r.userId);
    if (!g)
      groups.set(
        r.userId,
        (g = { userId: r.userId, userName: r.userName, total: 0, pointsTotal: 0, records: [] }),
      );
    g.total += 1;
    g.pointsTotal += r.pointsCost ?? 0;
    g.records.push(r);
  }
  return [...groups.values()].sort((a, b) => b.pointsTotal - a.pointsTotal);
}

/** A batch's progress from its children: completed when none is left open, failed when all failed. */
export function batchProgress(state, batch) {
  const children = batch.taskIds.map((id) => state.tasks.get(id)).filter(Boolean);
  const count = (...statuses) => children.filter((t) => statuses.includes(t.status)).length;
  const completed = count('completed');
  const failed = count('failed', 'cancelled');
  const running = count('processing');
  const pending = count('pending');
  const total = children.length;
  const done = completed + failed;
  let status = 'pending';
  if (total > 0 && done === total) status = failed === total ? 'failed' : 'completed';
  else if (done > 0 || running > 0) status = 'running';
  return {
    batch_id: batch.id,
    status,
    progress_percent: total === 0 ? 0 : Math.round((done / total) * 100),
    total_count: total,
    completed_count: completed,
    running_count: running,
    pending_count: pending,
    failed_count: failed,
  };
}

export default function register(r, { state, ws }) {
  const own = (user, id) => {
    const task = state.tasks.get(Number(id));
    if (!task || (task.userId !== user.id && !user.isAdmin)) throw new HttpError(404, '任务不存在');
    return task;
  };

  for (const p of SUBMIT_PATHS) {
    r.post(p, ({ body, user, origin, req }) => {
      const taskType = String(body?.task_type ?? body?.taskType ?? DEFAULT_TYPE[p] ?? 'drawing');
      const source = body?.image_url;
      if (READS_IMAGE_URL.has(p) && typeof source === 'string' && source && !hostedBytes(state, source)) {
        throw new HttpError(400, '无法读取图片地址（请先上传图片）');
      }
      recordToolRequest(state, taskType, body);
      const behaviour = state.positionBehaviour.get(String(body?.position_id ?? ''));
      if (behaviour?.refuse) throw new HttpError(behaviour.status ?? 400, behaviour.detail ?? '该位置被拒绝');
      const { task, cost } = createTask(state, {
        user,
        origin,
        taskType,
        prompt: body?.prompt ?? body?.user_prompt,
        params: body,
        behaviour,
      });
      recordDrawing(state, taskType, body, task.id);
      if (behaviour?.dropReply || task.replyLost) {
        // The task exists and is charged; its reply never arrives.
        req.socket.destroy();
        return undefined;
      }
      return { task_id: task.id, points_consumed: cost, status: task.status };
    });
  }

  r.post('/tasks/submit/batch', ({ body, user, origin }) => {
    const items = Array.isArray(body?.items) ? body.items : [];
    if (items.length === 0) throw new HttpError(422, [{ loc: ['body', 'items'], msg: 'items 不能为空' }]);
    const ids = [];
    let points = 0;
    for (const item of items) {
      const { task, cost } = createTask(state, {
        user,
        origin,
        taskType: String(item?.task_type ?? item?.taskType ?? 'drawing'),
        prompt: item?.prompt,
        params: item,
      });
      ids.push(task.id);
      points += cost;
    }
    const batchId = state.nextBatchId++;
    state.batches.set(batchId, {
      id: batchId,
      name: body.batch_name ?? '',
      taskIds: ids,
      userId: user.id,
      createdAt: new Date().toISOString(),
    });
    return { batch_id: batchId, task_ids: ids, points_consumed: points };
  });

  r.get('/tasks/list', ({ user, query }) => {
    let tasks = [...state.tasks.values()].filter((t) => t.userId === user.id).reverse();
    if (query.status_filter) tasks = tasks.filter((t) => t.status === query.status_filter);
    const size = Number(query.page_size ?? 50);
    const page = Number(query.page ?? 1);
    return { tasks: tasks.slice((page - 1) * size, page * size).map(record), total: tasks.length };
  });

  // Call records: one per task, newest first, filtered and paged as asked. A seller sees only their own
  // whatever `user_id` asks; an administrator sees everyone's, or one user's with `user_id`.
  r.get('/tasks/records', ({ user, query }) => {
    const wanted = user.isAdmin ? (query.user_id ? Number(query.user_id) : null) : user.id;
    const nameOf = (id) => state.users.find((u) => u.id === id)?.username ?? '';
    let records = [...state.tasks.values()]
      .filter((t) => wanted === null || t.userId === wanted)
      .reverse()
      .map((t) => ({
        id: t.id,
        taskNo: t.taskNo ?? `T${t.id}`,
        userId: t.userId,
        userName: nameOf(t.userId),
        createdAt: t.createdAt,
        taskName: t.taskType,
        model: t.model ?? t.params?.model ?? '',
        pointsCost: t.pointsCost ?? t.costPoints ?? 0,
        refunded: t.refunded === true,
        status: RECORD_STATUS[t.status] ?? t.status,
        finishedAt: t.finishedAt,
      }));
    if (query.status_filter) records = records.filter((r) => r.status === query.status_filter);
    if (query.task_name) records = records.filter((r) => r.taskName === query.task_name);
    const size = Number(query.page_size ?? 50);
    const page = Number(query.page ?? 1);
    const shown = records.slice((page - 1) * size, page * size);
    return {
      records: shown,
      // The page's groups when the setting asks for them (the page builds its own otherwise).
      groups: state.settings.recordGroups ? groupRecords(shown) : [],
      total: records.length,
      page,
      page_size: size,
    };
  });

  // Batches: the list, a batch's progress from its children, and its children.
  const ownBatch = (user, id) => {
    const batch = state.batches.get(Number(id));
    if (!batch || (batch.userId !== user.id && !user.isAdmin)) throw new HttpError(404, '批量任务不存在');
    return batch;
  };
  r.get('/tasks/batch/list', ({ user, query }) => {
    const size = Number(query.page_size ?? 20);
    const page = Number(query.page ?? 1);
    const batches = [...state.batches.values()].filter((b) => b.userId === user.id).reverse();
    return {
      batches: batches.slice((page - 1) * size, page * size).map((b) => {
        const p = batchProgress(state, b);
        return {
          batch_id: b.id,
          batch_name: b.name,
          status: p.status,
          total_count: p.total_count,
          completed_count: p.completed_count,
          created_at: b.createdAt,
        };
      }),
      total: batches.length,
    };
  });
  r.get('/tasks/batch/:id/status', ({ params, user }) => batchProgress(state, ownBatch(user, params.id)));
  r.get('/tasks/batch/:id/tasks', ({ params, user }) => ({
    tasks: ownBatch(user, params.id)
      .taskIds.map((id) => state.tasks.get(id))
      .filter(Boolean)
      .map((t) => ({
        id: t.id,
        prompt: t.prompt,
        status: t.status === 'completed' ? 'success' : t.status === 'processing' ? 'running' : t.status,
        resultLocalPaths: t.resultLocalPaths,
        errorMessage: t.errorMessage,
        pointsConsumed: t.pointsCost,
        finishedAt: t.finishedAt,
      })),
  }));

  r.post('/tasks/batch-poll', ({ body, user }) => {
    const ids = Array.isArray(body?.ids) ? body.ids : [];
    const results = ids
      .map((id) => state.tasks.get(Number(id)))
      .filter((t) => t && t.userId === user.id)
      .map((t) => ({ task_id: t.id, ...pollReply(state, t), directDownload: t.directDownload }));
    return {
      results,
      points_balance: user.points.balance,
      balance: user.points.balance,
      resource_pack: user.points.resourcePack,
      monthly_quota: user.points.monthlyQuota,
      monthly_consumed: user.points.monthlyConsumed,
    };
  });

  r.post('/tasks/cancel-pending', ({ user }) => {
    let cancelled = 0;
    for (const t of state.tasks.values()) {
      if (t.userId === user.id && (t.status === 'pending' || t.status === 'processing')) {
        setStatus(state, t, 'cancelled', { errorMessage: '任务已被中止' });
        cancelled++;
      }
    }
    return { success: true, cancelled };
  });

  r.post('/tasks/:id/poll', ({ params, user }) => pollReply(state, own(user, params.id)));
  r.get('/tasks/:id', ({ params, user }) => ({ task: record(own(user, params.id)) }));
  r.post('/tasks/:id/cancel', ({ params, user }) => {
    const task = own(user, params.id);
    if (task.status === 'pending' || task.status === 'processing') {
      user.points.balance += task.pointsCost;
      setStatus(state, task, 'cancelled', { errorMessage: '任务已被中止' });
    }
    return { success: true };
  });

  const onSocket = (socket, id) => {
    const send = (msg) => socket.readyState === socket.OPEN && socket.send(JSON.stringify(msg));
    const task = state.tasks.get(Number(id));
    if (task) send(message(task));
    const listener = (msg) => send(msg);
    state.events.on(`task:${id}`, listener);
    socket.on('close', () => state.events.off(`task:${id}`, listener));
  };
  ws(/^\/api\/v1\/tasks\/ws\/([^/]+)$/, onSocket);
  ws(/^\/tasks\/ws\/([^/]+)$/, onSocket);
}
