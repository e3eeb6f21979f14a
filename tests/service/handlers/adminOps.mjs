// Running the service: provider keys and their groups, the cloud health report, client release files and
// publishing (multipart forms), and automation runs.
import { HttpError } from '../lib/router.mjs';

/** The fields of a multipart request body (text values as text, files as {name, size}). */
async function formFields(req, body) {
  const type = String(req.headers['content-type'] ?? '');
  if (!type.startsWith('multipart/form-data') || !Buffer.isBuffer(body))
    throw new HttpError(415, '需要 multipart/form-data');
  const form = await new Response(body, { headers: { 'content-type': type } }).formData();
  const out = {};
  for (const [k, v] of form.entries()) {
    out[k] = typeof v === 'string' ? v : { name: v.name, size: v.size };
  }
  return out;
}

const KEY_FIELDS = ['name', 'keyValue', 'groupId', 'isActive'];

/** A key as lists show it: four and four characters around "****", only "****" under 16 characters. */
export function maskedKey(value) {
  const v = typeof value === 'string' ? value : '';
  if (!v) return '';
  return v.length < 16 ? '****' : v.slice(0, 4) + '****' + v.slice(-4);
}
const listed = (k) => ({ ...structuredClone(k), keyValue: maskedKey(k.keyValue) });
const RUN_STATUSES = ['PENDING', 'RUNNING', 'SUCCESS', 'FAILED', 'CANCELLED'];

export default function register(r, { state }) {
  // Provider keys: a group exists through the keys that name it.
  state.apiKeys = [
    { id: 1, name: 'gsrai-主key', keyValue: 'sk-standin-gsrai-0001', groupId: 'gsrai-pool', isActive: true },
    { id: 2, name: 'gsrai-备用', keyValue: 'sk-standin-gsrai-0002', groupId: 'gsrai-pool', isActive: true },
  ].map((k) => ({ ...k, createdAt: '2026-01-01T00:00:00Z' }));
  const findKey = (id) => {
    const k = state.apiKeys.find((x) => String(x.id) === String(id));
    if (!k) throw new HttpError(404, 'Key 不存在');
    return k;
  };
  const checkedKey = (body, creating) => {
    if (!body || typeof body !== 'object') throw new HttpError(422, '请求体必须是对象');
    const w = {};
    for (const f of KEY_FIELDS) if (body[f] !== undefined) w[f] = body[f];
    if (creating) {
      for (const f of ['name', 'keyValue']) {
        if (typeof w[f] !== 'string' || !w[f].trim())
          throw new HttpError(422, [{ loc: ['body', f], msg: `${f} 为必填` }]);
      }
    }
    if (
      w.name !== undefined &&
      state.apiKeys.some((k) => k.name === w.name && String(k.id) !== String(body.id))
    )
      throw new HttpError(400, 'Key 名称已存在: ' + w.name);
    return w;
  };

  r.get('/admin/api-keys/groups', () => {
    const counts = new Map();
    for (const k of state.apiKeys) if (k.groupId) counts.set(k.groupId, (counts.get(k.groupId) ?? 0) + 1);
    return { success: true, groups: [...counts].map(([name, key_count]) => ({ name, key_count })) };
  });
  // Lists and write replies carry keys masked; only the read of one key answers it in clear.
  r.get('/admin/api-keys', ({ query }) => ({
    success: true,
    keys: (query.groupId === undefined
      ? state.apiKeys
      : state.apiKeys.filter((k) => k.groupId === query.groupId)
    ).map(listed),
  }));
  r.get('/admin/api-keys/:id', ({ params }) => ({ success: true, key: structuredClone(findKey(params.id)) }));
  r.post('/admin/api-keys', ({ body }) => {
    const w = checkedKey(body, true);
    const key = {
      id: Math.max(0, ...state.apiKeys.map((k) => k.id)) + 1,
      groupId: '',
      isActive: true,
      ...w,
      createdAt: new Date().toISOString(),
    };
    state.apiKeys.push(key);
    return { success: true, key: listed(key) };
  });
  r.patch('/admin/api-keys/:id', ({ params, body }) => {
    const key = findKey(params.id);
    Object.assign(key, checkedKey({ ...body, id: key.id }, false));
    return { success: true, key: listed(key) };
  });
  r.delete('/admin/api-keys/:id', ({ params }) => {
    const key = findKey(params.id);
    state.apiKeys = state.apiKeys.filter((k) => k !== key);
    return { success: true };
  });

  r.get('/system/cloud_health', () => ({
    overall: 'ok',
    alert_count: 0,
    alerts: [],
    generated_at: new Date().toISOString(),
    processes: {
      counts: { gunicorn_master: 1, gunicorn_workers: 4, celery_beat: 1, async_submitter: 1 },
      expected: { gunicorn_master: 1, gunicorn_workers: 4, celery_beat: 1, async_submitter: 1 },
    },
    memory: { percent: 41, used_mb: 3300, total_mb: 8000 },
    singleton_lock: { status: 'ok', message: '', held_by_pid: 4242 },
    process_singletons_guard: { alerts_count: 0, checked_at: new Date().toISOString(), alerts: [] },
    mysql: { status: 'ok', threads_connected: 12, max_connections: 500, use_percent: 2.4 },
    cos: { status: 'ok', total_objects: 1200, total_size_mb: 830, old_30d_count: 40 },
    redis: { status: 'ok', version: '7.2', connected_clients: 8 },
    systemd_units: { 'ambermoor-api': { name: 'ambermoor-api', active: 'active', enabled: 'enabled' } },
  }));

  // Client releases: the files offered for download and publishing a version (with an optional installer).
  state.releaseFiles = [
    { key: 'releases/0.1.0/ambermoor-0.1.0.deb', name: 'ambermoor-0.1.0.deb', size: 52428800, source: 'cos' },
  ];
  state.releaseConfigClears = 0;
  r.get('/ambermoor/update/files', () => ({ success: true, files: structuredClone(state.releaseFiles) }));
  r.post('/ambermoor/update/files/delete', async ({ req, body }) => {
    const { key, source } = await formFields(req, body);
    const before = state.releaseFiles.length;
    state.releaseFiles = state.releaseFiles.filter((f) => !(f.key === key && f.source === source));
    if (state.releaseFiles.length === before) return { success: false, message: '文件不存在' };
    return { success: true, message: '已删除 ' + key };
  });
  r.post('/ambermoor/update/publish', async ({ req, body, origin }) => {
    const f = await formFields(req, body);
    if (typeof f.version !== 'string' || !/^\d+\.\d+\.\d+/.test(f.version))
      throw new HttpError(422, '版本号无效');
    if (typeof f.date !== 'string' || !/^\d{4}-\d{2}-\d{2}$/.test(f.date))
      throw new HttpError(422, '日期格式应为 YYYY-MM-DD');
    let downloadUrl = state.settings.updateCheck?.download_url ?? '';
    if (f.file && typeof f.file === 'object') {
      const key = `releases/${f.version}/${f.file.name}`;
      state.releaseFiles.push({ key, name: f.file.name, size: f.file.size, source: 'cos' });
      downloadUrl = `${origin}/api/v1/media/releases/${encodeURIComponent(f.file.name)}`;
    }
    const previous = state.settings.updateCheck ?? {};
    state.settings.updateInfo = { current_version: f.version };
    state.settings.updateCheck = {
      version: f.version,
      date: f.date,
      body: typeof f.body === 'string' ? f.body : '',
      download_url: downloadUrl,
      history: [
        ...(previous.version
          ? [{ version: previous.version, date: previous.date, download_url: previous.download_url }]
          : []),
        ...(previous.history ?? []),
      ],
    };
    return { success: true, version: f.version, download_url: downloadUrl, cloud_sync: '同步到云存储成功' };
  });
  r.post('/ambermoor/update/config/clear', () => {
    state.releaseConfigClears++;
    return { success: true };
  });

  // Automation runs.
  state.automationRuns = [];
  const findRun = (id) => {
    const run = state.automationRuns.find((x) => String(x.id) === String(id));
    if (!run) throw new HttpError(404, '运行不存在');
    return run;
  };
  r.get('/automation/runs', () => ({ success: true, runs: structuredClone(state.automationRuns) }));
  r.post('/automation/runs', ({ body }) => {
    if (typeof body?.name !== 'string' || !body.name.trim())
      throw new HttpError(422, [{ loc: ['body', 'name'], msg: 'name 为必填' }]);
    const run = {
      id: state.automationRuns.length + 1,
      name: body.name,
      status: 'PENDING',
      triggerSource: body.trigger_source ?? 'manual',
      projectId: body.project_id ?? null,
      context: body.context ?? {},
      createdAt: new Date().toISOString(),
      steps: [],
      tasks: [],
    };
    state.automationRuns.unshift(run);
    return { success: true, run: structuredClone(run) };
  });
  r.get('/automation/runs/:id', ({ params }) => ({
    success: true,
    run: structuredClone(findRun(params.id)),
  }));
  r.put('/automation/runs/:id', ({ params, body }) => {
    const run = findRun(params.id);
    if (body?.status !== undefined && !RUN_STATUSES.includes(body.status))
      throw new HttpError(422, 'status 无效');
    for (const k of ['name', 'status']) if (body?.[k] !== undefined) run[k] = body[k];
    return { success: true, run: structuredClone(run) };
  });
  r.post('/automation/runs/:id/steps', ({ params, body }) => {
    const run = findRun(params.id);
    const step = {
      stepKey: String(body?.step_key ?? body?.stepKey ?? `step-${run.steps.length + 1}`),
      stepName: String(body?.step_name ?? body?.stepName ?? ''),
      status: 'PENDING',
    };
    run.steps.push(step);
    return { success: true, step };
  });
  r.put('/automation/runs/:id/steps/:step', ({ params, body }) => {
    const step = findRun(params.id).steps.find((s) => s.stepKey === params.step);
    if (!step) throw new HttpError(404, '步骤不存在');
    if (body?.status !== undefined) step.status = body.status;
    return { success: true, step };
  });
  r.post('/automation/runs/:id/start', ({ params }) => {
    const run = findRun(params.id);
    if (run.status !== 'PENDING') throw new HttpError(400, '只有待运行的任务可以启动');
    run.status = 'RUNNING';
    return { success: true };
  });
  r.post('/automation/runs/:id/cancel', ({ params }) => {
    const run = findRun(params.id);
    if (['SUCCESS', 'FAILED', 'CANCELLED'].includes(run.status)) throw new HttpError(400, '运行已结束');
    run.status = 'CANCELLED';
    return { success: true };
  });
}
