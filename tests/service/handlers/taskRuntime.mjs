// Task endpoints beyond submission and polling: retry, the administrators' recent list and clean-up, and the
// text-file endpoint to which the interface hands image-analysis reports (recorded, never written to disk).
import { HttpError } from '../lib/router.mjs';
import { setStatus } from './tasks.mjs';

export default function register(r, { state }) {
  state.savedTextFiles = [];

  r.post('/tasks/:id/retry', ({ params, user, origin }) => {
    const task = state.tasks.get(Number(params.id));
    if (!task || (task.userId !== user.id && !user.isAdmin)) throw new HttpError(404, '任务不存在');
    if (!['failed', 'cancelled', 'completed'].includes(task.status))
      throw new HttpError(400, '任务仍在进行中，无法重试');
    task.status = 'pending';
    task.errorMessage = '';
    task.finishedAt = null;
    const { durationMs, fail, errorMessage } = state.taskBehaviour;
    const timer = setTimeout(() => {
      if (fail) setStatus(state, task, 'failed', { errorMessage, finishedAt: new Date().toISOString() });
      else {
        setStatus(state, task, 'completed', {
          resultLocalPaths: [`${origin}/api/v1/media/generated/task-${task.id}-retry.png`],
          finishedAt: new Date().toISOString(),
        });
      }
    }, durationMs);
    state.events.once('shutdown', () => clearTimeout(timer));
    return { success: true, task_id: task.id };
  });

  r.get(
    '/tasks/admin/recent',
    ({ query }) => {
      const limit = Number(query.limit ?? 20);
      const tasks = [...state.tasks.values()]
        .reverse()
        .slice(0, limit)
        .map(({ userId: _u, ...rest }) => rest);
      return { tasks };
    },
    { auth: 'admin' },
  );

  r.post(
    '/tasks/admin/cleanup-all',
    () => {
      const removed = state.tasks.size;
      state.tasks.clear();
      return { success: true, removed };
    },
    { auth: 'admin' },
  );

  // The interface sends this one without a token (the report belongs to the shop folder, not the account).
  r.post(
    '/proxy/save-text-file',
    ({ body }) => {
      const { root_path, category, file_name, content } = body ?? {};
      if (typeof root_path !== 'string' || typeof file_name !== 'string' || typeof content !== 'string') {
        throw new HttpError(422, [{ loc: ['body'], msg: 'root_path、file_name 与 content 为必填' }]);
      }
      state.savedTextFiles.push({ root_path, category, file_name, content });
      return { success: true, path: `${root_path}/${category}/${file_name}` };
    },
    { auth: 'none' },
  );
}
