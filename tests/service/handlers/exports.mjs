// Export records of task results: a request makes a pending record that turns exporting and then
// completed on its own within `state.settings.exportDurationMs`; records belong to their user.
import { HttpError } from '../lib/router.mjs';

const FORMATS = ['png', 'jpg', 'webp'];

export default function register(r, { state }) {
  const mine = (user) => state.exports.filter((e) => e.userId === user.id);
  const view = ({ userId: _u, request: _r, ...rest }) => rest;

  r.get('/exports/list', ({ user }) => ({ exports: mine(user).slice().reverse().map(view) }));
  r.post('/exports/create', ({ body, user }) => {
    const task = state.tasks.get(Number(body?.task_id));
    if (!task || (task.userId !== user.id && !user.isAdmin)) throw new HttpError(404, '任务不存在');
    if (!FORMATS.includes(body?.format)) throw new HttpError(400, '不支持的导出格式');
    const paths = Array.isArray(body?.file_paths) ? body.file_paths : [];
    const id = state.nextExportId++;
    const record = {
      id,
      userId: user.id,
      fileName: `task_${task.id}_export.zip`,
      format: body.format,
      size: 0,
      status: 'pending',
      createdAt: new Date().toISOString(),
      request: body,
    };
    state.exports.push(record);
    const ms = state.settings.exportDurationMs;
    const t1 = setTimeout(() => record.status === 'pending' && (record.status = 'exporting'), ms / 2);
    const t2 = setTimeout(() => {
      if (record.status === 'failed') return;
      record.status = 'completed';
      record.size = 20480 * Math.max(1, paths.length);
    }, ms);
    state.events.once('shutdown', () => {
      clearTimeout(t1);
      clearTimeout(t2);
    });
    return view(record);
  });
  r.delete('/exports/:id', ({ params, user }) => {
    const at = state.exports.findIndex((e) => String(e.id) === params.id && e.userId === user.id);
    if (at < 0) throw new HttpError(404, '导出记录不存在');
    state.exports.splice(at, 1);
    return { success: true };
  });
}
