// Service health, the administrators' restarts and clears, and the client release offer. The report and
// the replies are test settings (`state.settings`); restarts and clears are for administrators only.
import { HttpError } from '../lib/router.mjs';

const RESTART_TARGETS = ['mysql', 'celery', 'beat', 'async-submitter', 'backend', 'all'];
const CLEAR_TARGETS = ['redis-cache', 'garbage', 'cos-garbage', 'stuck-tasks'];
const RANK = { ok: 0, warn: 1, error: 2 };

/** A restart of the task queue brings its check back; the overall level follows the worst check. */
function afterRestart(report, target) {
  const celery = report?.checks?.celery;
  if ((target === 'celery' || target === 'all') && celery) {
    Object.assign(celery, { status: 'ok', message: '2 个 Worker 在线' });
    const worst = Object.values(report.checks).reduce((w, c) => Math.max(w, RANK[c.status] ?? 2), 0);
    report.overall = Object.keys(RANK).find((k) => RANK[k] === worst);
  }
}

export default function register(r, { state }) {
  const settings = state.settings;
  r.get('/system/status', () => settings.systemStatus);

  r.post(
    '/system/restart/:target',
    ({ params }) => {
      if (!RESTART_TARGETS.includes(params.target)) throw new HttpError(404, '未知的重启目标');
      state.systemActions.push(`restart:${params.target}`);
      const reply = settings.actionReplies[`restart:${params.target}`] ?? {
        success: true,
        message: `${params.target} 重启指令已发送`,
      };
      if (reply.success) afterRestart(settings.systemStatus, params.target);
      return reply;
    },
    { auth: 'admin' },
  );

  r.post(
    '/system/clear/:target',
    ({ params }) => {
      if (!CLEAR_TARGETS.includes(params.target)) throw new HttpError(404, '未知的清理目标');
      state.systemActions.push(`clear:${params.target}`);
      return (
        settings.actionReplies[`clear:${params.target}`] ?? {
          success: true,
          message: `${params.target} 已清理`,
        }
      );
    },
    { auth: 'admin' },
  );

  r.get('/ambermoor/update/info', () => settings.updateInfo);
  r.get('/ambermoor/update/check', () => settings.updateCheck);
}
