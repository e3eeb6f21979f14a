// The system-status page's rules: dots and colours of the health report, the actions of each check with
// their confirmations, and what a finished action schedules.

type Rec = Record<string, any>;

export const GREEN = '#52c41a';
export const ORANGE = '#fa8c16';
export const RED = '#ff4d4f';

/** A process row's mark: "●" green when the running count is the expected one, else "✗" red. */
export function countMark(counts: Rec | undefined, expected: Rec | undefined, key: string) {
  const ok = (Number(counts?.[key]) || 0) === (Number(expected?.[key]) || 0);
  return ok ? { mark: '●', color: GREEN } : { mark: '✗', color: RED };
}

/** The memory dot: green below 80 %, orange below 95 %, else red. */
export function memoryColor(percent: unknown): string {
  const p = Number(percent) || 0;
  return p < 80 ? GREEN : p < 95 ? ORANGE : RED;
}

/** A dot by a status value: ok (or none) green, warn orange, anything else red. */
export function statusColor(status: unknown): string {
  if (status === undefined || status === null || status === 'ok') return GREEN;
  return status === 'warn' ? ORANGE : RED;
}

export const CHECK_ORDER = [
  'database',
  'redis',
  'celery',
  'async_submitter',
  'beat',
  'backend',
  'memory',
  'disk',
  'cos_garbage',
] as const;

export interface CheckAction {
  kind: 'restart' | 'clear';
  target: string;
  button: string;
}

export const CHECK_ACTIONS: Readonly<Record<string, CheckAction>> = {
  database: { kind: 'restart', target: 'mysql', button: '重启' },
  redis: { kind: 'clear', target: 'redis-cache', button: '清空' },
  celery: { kind: 'restart', target: 'celery', button: '重启' },
  async_submitter: { kind: 'restart', target: 'async-submitter', button: '重启' },
  beat: { kind: 'restart', target: 'beat', button: '重启' },
  backend: { kind: 'restart', target: 'backend', button: '重启' },
  disk: { kind: 'clear', target: 'garbage', button: '一键清理' },
  cos_garbage: { kind: 'clear', target: 'cos-garbage', button: '清理失效 URL' },
};

export const WHOLE_RESTART: CheckAction = { kind: 'restart', target: 'all', button: '重启后台' };
export const STUCK_CLEAR: CheckAction = { kind: 'clear', target: 'stuck-tasks', button: '清理卡住任务' };

/** The confirmation of an action on a check. */
export function confirmationOf(
  action: CheckAction,
  check: Rec | undefined,
): { title: string; content: string } {
  const label = check?.label;
  if (action.target === 'all')
    return {
      title: '确认重启后台？',
      content:
        '将依次重启：beat → workers → async-submitter → ambermoor。期间所有服务中断约 10-15 秒，重启后自动检查健康状态。',
    };
  if (action.kind === 'restart')
    return {
      title: `确认重启 ${label ?? ''}？`,
      content: '重启期间该服务将不可用，当前正在进行的任务可能失败。',
    };
  switch (action.target) {
    case 'redis-cache':
      return {
        title: `确认清空${label || '缓存'}？`,
        content: '清空后所有用户会话将失效，需重新登录。任务队列不受影响。',
      };
    case 'garbage':
      return {
        title: '确认一键清理垃圾？',
        content:
          '将执行：\n• 清空超过 2 小时未写入的日志文件\n• 删除超过 7 天的归档文件\n• 清理孤儿 Prisma 引擎进程\n• 清理 tmp 临时文件',
      };
    case 'cos-garbage':
      return {
        title: '确认清理失效 URL？',
        content:
          '将扫描 Material 中的 COS URL，仅清理明确返回 404 的失效 URL。活动中的 AITask 引用会保留，不清理 updates/ 软件包。',
      };
    default:
      return {
        title: '确认清理卡住任务？',
        content: `将 ${Number(check?.count) || 0} 个卡在 PENDING 状态超过 30 分钟的任务标记为失败。`,
      };
  }
}

/** What a successful action reloads and when (ms after the reply). */
export function reloadsAfter(target: string): Array<{ at: number; what: 'status' | 'health' }> {
  const plan: Array<{ at: number; what: 'status' | 'health' }> = [{ at: 3000, what: 'status' }];
  if (target === 'all') plan.push({ at: 15000, what: 'health' }, { at: 15000, what: 'status' });
  return plan;
}

export const OVERALL_TAGS: Readonly<Record<string, { label: string; color: string }>> = {
  ok: { label: '全部正常', color: 'green' },
  warn: { label: '需注意', color: 'orange' },
};
export const overallTag = (o: unknown) => OVERALL_TAGS[String(o)] ?? { label: '有异常', color: 'red' };
export const healthTag = (o: unknown) =>
  o === 'ok'
    ? { label: '正常', color: 'green' }
    : o === 'warn'
      ? { label: '需注意', color: 'orange' }
      : { label: '异常', color: 'red' };
/** A single check's status reads like the overall health. */
export const checkTag = healthTag;

const OTHER_UNITS = [
  'celery-drawing.service',
  'celery-default.service',
  'celery-beat.service',
  'async-submitter.service',
  'ambermoor-celery.service',
];

/** The other Celery units still enabled or active, else the note that they are gone. */
export function otherUnitsText(units: Rec | undefined): string {
  const on = OTHER_UNITS.filter((u) => units?.[u]?.enabled === 'enabled' || units?.[u]?.active === 'active');
  return on.length > 0 ? on.join(', ') : '已清理（disabled / not-found）';
}

/** A size as the disk card shows it ("12.5 GB"); "未报告" when the check does not carry the figure. */
export function sizeText(v: unknown, unit: 'GB' | 'MB'): string {
  if (v === undefined || v === null || v === '') return '未报告';
  const n = Number(v);
  return Number.isFinite(n) ? `${n} ${unit}` : '未报告';
}

/** The message after a successful action: the reply's own Chinese message, else what was done. */
export function doneText(action: CheckAction, check: Rec | undefined, replyMessage: unknown): string {
  if (typeof replyMessage === 'string' && /[\u4e00-\u9fff]/.test(replyMessage)) return replyMessage;
  const label = check?.label ? String(check.label) : '';
  if (action.target === 'all') return '后台重启已开始，约 10-15 秒后自动刷新状态';
  if (action.kind === 'restart') return `已重启 ${label || '服务'}，稍后自动刷新状态`;
  if (action.target === 'redis-cache') return `已清空${label || '缓存'}，稍后自动刷新状态`;
  if (action.target === 'garbage') return '垃圾清理已完成，稍后自动刷新状态';
  if (action.target === 'cos-garbage') return '失效 URL 清理已完成，稍后自动刷新状态';
  return '卡住任务已清理，稍后自动刷新状态';
}
