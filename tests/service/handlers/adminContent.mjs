// What administrators publish to users: announcements (public ones in `state.announcements`, alerts for
// administrators in `state.adminAlerts`), the function entries behind the sidebar switches, the prompt
// templates the users' template calls read, and the writes of the style presets.
import { HttpError } from '../lib/router.mjs';

const LEVELS = ['info', 'warning', 'error'];
const TYPES = ['public', 'admin_alert'];
const ENTRY_FIELDS = [
  'entry_key',
  'entry_name',
  'entry_location',
  'is_open_to_users',
  'model_type',
  'capability',
  'allow_user_select',
  'is_active',
];
const FUNCTION_FIELDS = [
  'functionKey',
  'functionName',
  'description',
  'scope',
  'entryLocation',
  'allowUserSelect',
  'allowUserCustom',
  'sortOrder',
  'isActive',
];
const TEMPLATE_FIELDS = [
  'functionId',
  'name',
  'templateKey',
  'description',
  'systemPrompt',
  'userPromptTemplate',
  'negativePrompt',
  'sortOrder',
  'isDefault',
  'isActive',
  'variableSchema',
  'parameterDefaults',
];
const PRESET_FIELDS = [
  'name',
  'copyStructure',
  'layout',
  'colorScheme',
  'lighting',
  'forbiddenElements',
  'specs',
  'promptTemplate',
  'negativePrompt',
  'width',
  'height',
  'enabled',
];

const pick = (body, fields) => {
  if (!body || typeof body !== 'object' || Array.isArray(body)) throw new HttpError(422, '请求体必须是对象');
  const out = {};
  for (const f of fields) if (body[f] !== undefined) out[f] = body[f];
  return out;
};
const required = (value, field) => {
  if (typeof value !== 'string' || value.trim() === '')
    throw new HttpError(422, [{ loc: ['body', field], msg: `${field} 为必填` }]);
};
const maxId = (list) => Math.max(0, ...list.map((x) => Number(x.id) || 0));

export default function register(r, { state }) {
  // Announcements: the record keeps `active` and `is_active` equal (the public list reads the latter).
  state.adminAlerts ??= [];
  const allNotices = () => [
    ...state.announcements.map((a) => ({ type: 'public', ...a })),
    ...state.adminAlerts.map((a) => ({ ...a, type: 'admin_alert' })),
  ];
  let nextNoticeId = maxId(allNotices()) + 1;
  const view = (a) => ({
    id: a.id,
    title: a.title,
    content: a.content ?? '',
    type: a.type ?? 'public',
    level: a.level ?? 'info',
    active: a.is_active !== false && a.active !== false,
    createdAt: a.createdAt ?? a.created_at,
  });
  const checkedNotice = (body, creating) => {
    const w = pick(body, ['title', 'content', 'type', 'level', 'active']);
    if (creating) required(w.title, 'title');
    if (w.title !== undefined && String(w.title).length > 100)
      throw new HttpError(422, '标题最多 100 个字符');
    if (w.type !== undefined && !TYPES.includes(w.type)) throw new HttpError(422, 'type 无效');
    if (w.level !== undefined && !LEVELS.includes(w.level)) throw new HttpError(422, 'level 无效');
    return w;
  };
  const place = (record) => {
    state.announcements = state.announcements.filter((a) => a.id !== record.id);
    state.adminAlerts = state.adminAlerts.filter((a) => a.id !== record.id);
    const { type, ...rest } = record;
    if (type === 'admin_alert') state.adminAlerts.push(rest);
    else state.announcements.push({ ...rest, type: 'public' });
  };
  const findNotice = (id) => {
    const a = allNotices().find((x) => String(x.id) === String(id));
    if (!a) throw new HttpError(404, '公告不存在');
    return a;
  };

  r.get('/admin/announcements', ({ query }) => {
    let items = allNotices().map(view);
    if (query.active_only === 'true') items = items.filter((a) => a.active);
    items.sort((a, b) => String(b.createdAt ?? '').localeCompare(String(a.createdAt ?? '')) || b.id - a.id);
    return { success: true, items };
  });
  r.post('/admin/announcements', ({ body }) => {
    const w = checkedNotice(body, true);
    const active = w.active !== false;
    const record = {
      id: nextNoticeId++,
      title: w.title,
      content: w.content ?? '',
      type: w.type ?? 'public',
      level: w.level ?? 'info',
      active,
      is_active: active,
      createdAt: new Date().toISOString(),
    };
    place(record);
    return { success: true, item: view(record) };
  });
  r.put('/admin/announcements/:id', ({ params, body }) => {
    const record = { ...findNotice(params.id), ...checkedNotice(body, false) };
    if (body?.active !== undefined) record.is_active = record.active = body.active !== false;
    place(record);
    return { success: true, item: view(record) };
  });
  r.delete('/admin/announcements/:id', ({ params }) => {
    const a = findNotice(params.id);
    state.announcements = state.announcements.filter((x) => x.id !== a.id);
    state.adminAlerts = state.adminAlerts.filter((x) => x.id !== a.id);
    return { success: true };
  });

  // Function entries: each write also sets the sidebar switch of its key.
  state.functionEntryRecords = Object.entries(state.functionEntries).map(([key, v], i) => ({
    id: i + 1,
    entry_key: key,
    entry_name: key,
    entry_location: 'ecommerce',
    is_open_to_users: v.is_open_to_users === true,
    model_type: 'drawing',
    capability: '',
    allow_user_select: true,
    is_active: true,
  }));
  const entries = () => state.functionEntryRecords;
  const syncSwitch = (e) => {
    state.functionEntries[e.entry_key] = {
      is_open_to_users: e.is_open_to_users === true && e.is_active !== false,
    };
  };
  const findEntry = (id) => {
    const e = entries().find((x) => String(x.id) === String(id));
    if (!e) throw new HttpError(404, '功能入口不存在');
    return e;
  };
  const createEntry = (body) => {
    const w = pick(body, ENTRY_FIELDS);
    required(w.entry_key, 'entry_key');
    if (entries().some((e) => e.entry_key === w.entry_key))
      throw new HttpError(400, '入口键已存在: ' + w.entry_key);
    const e = {
      id: maxId(entries()) + 1,
      entry_name: w.entry_key,
      is_open_to_users: false,
      allow_user_select: true,
      is_active: true,
      ...w,
    };
    entries().push(e);
    syncSwitch(e);
    return e;
  };
  r.get('/admin/function-entries', () => ({ success: true, items: structuredClone(entries()) }));
  r.post('/admin/function-entries', ({ body }) => ({
    success: true,
    item: structuredClone(createEntry(body)),
  }));
  r.post('/admin/function-entries/batch', ({ body }) => {
    const list = Array.isArray(body) ? body : body?.entries;
    if (!Array.isArray(list)) throw new HttpError(422, 'entries 必须是列表');
    let created = 0;
    let skipped = 0;
    for (const e of list) {
      if (entries().some((x) => x.entry_key === e?.entry_key)) skipped++;
      else {
        createEntry(e);
        created++;
      }
    }
    return { success: true, created, skipped };
  });
  r.get('/admin/function-entries/:id', ({ params }) => ({
    success: true,
    item: structuredClone(findEntry(params.id)),
  }));
  r.put('/admin/function-entries/:id', ({ params, body }) => {
    const e = findEntry(params.id);
    const w = pick(body, ENTRY_FIELDS);
    if (w.entry_key !== undefined && w.entry_key !== e.entry_key) throw new HttpError(400, '入口键不可修改');
    Object.assign(e, w);
    syncSwitch(e);
    return { success: true, item: structuredClone(e) };
  });
  r.delete('/admin/function-entries/:id', ({ params }) => {
    const e = findEntry(params.id);
    state.functionEntryRecords = entries().filter((x) => x !== e);
    delete state.functionEntries[e.entry_key];
    return { success: true };
  });

  // Prompt templates: blocks with their templates nested, as the users' template calls read them.
  const fns = () => state.promptTemplateFunctions;
  const fnView = ({ templates, ...f }) => ({
    scope: 'all',
    entryLocation: 'drawing_engine',
    allowUserSelect: true,
    allowUserCustom: false,
    sortOrder: 0,
    isActive: true,
    description: '',
    ...f,
    templateCount: templates.length,
  });
  const templateView = (f, t) => ({
    isActive: true,
    version: 1,
    sortOrder: 0,
    ...t,
    name: t.name ?? t.templateName,
    functionId: f.id,
  });
  const allTemplates = () => fns().flatMap((f) => f.templates.map((t) => ({ f, t })));
  const findFn = (id) => {
    const f = fns().find((x) => String(x.id) === String(id));
    if (!f) throw new HttpError(404, '功能不存在');
    return f;
  };
  const findTemplate = (id) => {
    const hit = allTemplates().find(({ t }) => String(t.id) === String(id));
    if (!hit) throw new HttpError(404, '模板不存在');
    return hit;
  };
  const nextTemplateId = () => Math.max(0, ...allTemplates().map(({ t }) => Number(t.id) || 0)) + 1;
  const stamp = (t) => {
    t.updatedAt = new Date().toISOString();
    t.version = (t.version ?? 1) + 1;
  };
  const P = '/admin/prompt-templates';

  r.get(P + '/functions', ({ query }) => {
    let items = fns().map(fnView);
    if (query.scope) items = items.filter((f) => f.scope === query.scope);
    if (query.entryLocation) items = items.filter((f) => f.entryLocation === query.entryLocation);
    if (query.isActive !== undefined) items = items.filter((f) => String(f.isActive) === query.isActive);
    if (query.search)
      items = items.filter((f) => `${f.functionKey} ${f.functionName}`.includes(query.search));
    return { success: true, items };
  });
  r.post(P + '/functions', ({ body }) => {
    const w = pick(body, FUNCTION_FIELDS);
    required(w.functionKey, 'functionKey');
    required(w.functionName, 'functionName');
    if (fns().some((f) => f.functionKey === w.functionKey))
      throw new HttpError(400, '功能键已存在: ' + w.functionKey);
    const f = { id: maxId(fns()) + 1, ...w, templates: [] };
    fns().push(f);
    return { success: true, data: fnView(f) };
  });
  r.get(P + '/functions/:id', ({ params }) => ({ success: true, data: fnView(findFn(params.id)) }));
  r.patch(P + '/functions/:id', ({ params, body }) => {
    const f = findFn(params.id);
    const w = pick(body, FUNCTION_FIELDS);
    if (w.functionKey !== undefined && w.functionKey !== f.functionKey)
      throw new HttpError(400, '功能键不可修改');
    Object.assign(f, w);
    return { success: true, data: fnView(f) };
  });
  r.delete(P + '/functions/:id', ({ params }) => {
    const f = findFn(params.id);
    state.promptTemplateFunctions = fns().filter((x) => x !== f);
    return { success: true };
  });

  r.get(P + '/templates', ({ query }) => ({
    success: true,
    items: allTemplates()
      .filter(({ f }) => query.functionId === undefined || String(f.id) === String(query.functionId))
      .map(({ f, t }) => templateView(f, t)),
  }));
  r.post(P + '/templates', ({ body }) => {
    const w = pick(body, TEMPLATE_FIELDS);
    const f = findFn(w.functionId);
    required(w.name, 'name');
    required(w.systemPrompt, 'systemPrompt');
    const { functionId: _f, ...fields } = w;
    const t = {
      id: nextTemplateId(),
      templateName: w.name,
      ...fields,
      version: 1,
      updatedAt: new Date().toISOString(),
    };
    if (t.isDefault) for (const x of f.templates) x.isDefault = false;
    f.templates.push(t);
    return { success: true, data: templateView(f, t) };
  });
  r.get(P + '/templates/:id', ({ params }) => {
    const { f, t } = findTemplate(params.id);
    return { success: true, data: templateView(f, t) };
  });
  r.patch(P + '/templates/:id', ({ params, body }) => {
    const { f, t } = findTemplate(params.id);
    const w = pick(body, TEMPLATE_FIELDS);
    if (w.templateKey !== undefined && t.templateKey !== undefined && w.templateKey !== t.templateKey)
      throw new HttpError(400, '模板键不可修改');
    const { functionId: _f, ...fields } = w;
    Object.assign(t, fields);
    if (fields.name !== undefined) t.templateName = fields.name;
    stamp(t);
    return { success: true, data: templateView(f, t) };
  });
  r.delete(P + '/templates/:id', ({ params }) => {
    const { f, t } = findTemplate(params.id);
    f.templates = f.templates.filter((x) => x !== t);
    return { success: true };
  });
  r.post(P + '/templates/:id/set-default', ({ params }) => {
    const { f, t } = findTemplate(params.id);
    for (const x of f.templates) x.isDefault = x === t;
    return { success: true };
  });
  r.post(P + '/templates/:id/clone', ({ params }) => {
    const { f, t } = findTemplate(params.id);
    const name = `${t.name ?? t.templateName ?? '模板'} (副本)`;
    const copy = {
      ...structuredClone(t),
      id: nextTemplateId(),
      name,
      templateName: name,
      templateKey: t.templateKey ? `${t.templateKey}_copy${Date.now() % 100000}` : undefined,
      isDefault: false,
      version: 1,
    };
    f.templates.push(copy);
    return { success: true, data: { id: copy.id, name } };
  });

  // Style presets (the lists are the catalogue's shared reads).
  const findPreset = (id) => {
    const p = state.presets.find((x) => String(x.id) === String(id));
    if (!p) throw new HttpError(404, '预设不存在');
    return p;
  };
  r.post('/presets', ({ body }) => {
    const w = pick(body, PRESET_FIELDS);
    required(w.name, 'name');
    const preset = { id: maxId(state.presets) + 1, enabled: true, isSystem: false, ...w };
    state.presets.push(preset);
    return { success: true, preset };
  });
  r.put('/presets/:id', ({ params, body }) => {
    const preset = findPreset(params.id);
    if (preset.isSystem) throw new HttpError(400, '系统预设不可修改');
    Object.assign(preset, pick(body, PRESET_FIELDS));
    return { success: true, preset };
  });
  r.delete('/presets/:id', ({ params }) => {
    const preset = findPreset(params.id);
    if (preset.isSystem) throw new HttpError(400, '系统预设不可删除');
    state.presets = state.presets.filter((p) => p !== preset);
    return { success: true };
  });
}
