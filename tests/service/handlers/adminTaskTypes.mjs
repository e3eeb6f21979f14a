// Task types as the administrators edit them (the same `state.taskTypes` that GET /task-types lists, where
// inactive ones are left out), the detection of service commands without a task type, and the billing
// rules that no page reads.
import { HttpError } from '../lib/router.mjs';

/** The service's command entry points; detection lists those whose task type has no record yet. */
const COMMANDS = [
  ['draw-text2img', '文生图', 'drawing-engine', '绘图引擎', 'toolbar', 'text2img', 'drawing', 1],
  ['draw-img2img', '图生图', 'drawing-engine', '绘图引擎', 'toolbar', 'img2img', 'drawing', 1],
  ['main-poster-generate', '生成主图海报', 'ecommerce', '电商功能', 'button', 'main_poster', 'drawing', 1],
  [
    'ecommerce-detail-page',
    '详情页制作',
    'ecommerce',
    '电商功能',
    'workflow',
    'detail_page_generate',
    'drawing',
    1.2,
  ],
  [
    'media-vclone-shot',
    '复刻镜头图生视频生成',
    'media',
    '媒体功能',
    'button',
    'video_clone_shot',
    'video',
    1.5,
  ],
].map(([commandId, label, group, groupLabel, location, taskType, type, multiplier]) => ({
  commandId,
  label,
  group,
  groupLabel,
  location,
  taskType,
  description: `${groupLabel} · ${label}`,
  defaultParams: { primary_model_type: type, level_multiplier: multiplier },
}));

const FIELDS = [
  'task_id',
  'task_name',
  'description',
  'level_multiplier',
  'primary_model_type',
  'llm_model_id',
  'billing_rule_id',
  'lock_model',
  'is_active',
];
const PRIMARY_TYPES = ['drawing', 'video', 'language', 'audio'];

function invalid(field, msg) {
  return new HttpError(422, [{ loc: ['body', field], msg }]);
}

function checkedWrite(body) {
  if (!body || typeof body !== 'object' || Array.isArray(body)) throw new HttpError(422, '请求体必须是对象');
  const out = {};
  for (const f of FIELDS) if (body[f] !== undefined) out[f] = body[f];
  if (
    out.level_multiplier !== undefined &&
    !(typeof out.level_multiplier === 'number' && out.level_multiplier >= 0)
  )
    throw invalid('level_multiplier', 'level_multiplier 必须是数字');
  if (out.primary_model_type !== undefined && !PRIMARY_TYPES.includes(out.primary_model_type))
    throw invalid('primary_model_type', 'primary_model_type 无效');
  if (out.lock_model !== undefined && typeof out.lock_model !== 'boolean')
    throw invalid('lock_model', 'lock_model 必须是布尔值');
  return out;
}

export default function register(r, { state }) {
  state.billingRules = { resolution_tiers: [], formulas: {} };
  const nextId = () => Math.max(0, ...state.taskTypes.map((t) => Number(t.id) || 0)) + 1;
  const find = (id) => {
    const t = state.taskTypes.find((x) => String(x.id) === String(id));
    if (!t) throw new HttpError(404, '任务类型不存在');
    return t;
  };
  const create = (write) => {
    const record = {
      id: nextId(),
      task_name: write.task_id,
      description: '',
      primary_model_type: 'drawing',
      is_active: true,
      billing_mode: 'param',
      base_cost: 10,
      per_k_cost: 5,
      level_multiplier: 1,
      llm_model_id: null,
      lock_model: false,
      billing_rule_id: null,
      ...write,
    };
    state.taskTypes.push(record);
    return record;
  };

  r.get('/admin/task-types', () => ({ success: true, items: structuredClone(state.taskTypes) }));

  r.post('/admin/task-types', ({ body }) => {
    const write = checkedWrite(body);
    if (typeof write.task_id !== 'string' || write.task_id.trim() === '')
      throw invalid('task_id', '任务ID为必填');
    if (state.taskTypes.some((t) => t.task_id === write.task_id))
      throw new HttpError(400, '任务ID已存在: ' + write.task_id);
    return { success: true, task_type: structuredClone(create(write)) };
  });

  r.get('/admin/task-types/detect', () => {
    const known = new Set(state.taskTypes.map((t) => t.task_id));
    return {
      success: true,
      detected: structuredClone(COMMANDS.filter((c) => !known.has(c.taskType))),
    };
  });

  r.post('/admin/task-types/batch-create', ({ body }) => {
    if (!Array.isArray(body?.task_ids)) throw invalid('task_ids', 'task_ids 必须是列表');
    let created = 0;
    for (const id of body.task_ids) {
      const command = COMMANDS.find((c) => c.commandId === id);
      if (!command || state.taskTypes.some((t) => t.task_id === command.taskType)) continue;
      create({
        task_id: command.taskType,
        task_name: `${command.groupLabel}|${command.label}`,
        description: command.description,
        ...command.defaultParams,
      });
      created++;
    }
    return { success: true, created };
  });

  // Only the fields sent change; the task id is fixed once created.
  r.patch('/admin/task-types/:id', ({ params, body }) => {
    const record = find(params.id);
    const write = checkedWrite(body);
    if (write.task_id !== undefined && write.task_id !== record.task_id)
      throw new HttpError(400, '任务ID创建后不可修改');
    Object.assign(record, write);
    return { success: true, task_type: structuredClone(record) };
  });

  r.delete('/admin/task-types/:id', ({ params }) => {
    const record = find(params.id);
    state.taskTypes.splice(state.taskTypes.indexOf(record), 1);
    return { success: true };
  });

  r.get('/admin/billing-rules', () => ({ success: true, rules: structuredClone(state.billingRules) }));
  r.patch('/admin/billing-rules', ({ body }) => {
    if (!body || typeof body !== 'object') throw new HttpError(422, '请求体必须是对象');
    Object.assign(state.billingRules, body);
    return { success: true, rules: structuredClone(state.billingRules) };
  });
}
