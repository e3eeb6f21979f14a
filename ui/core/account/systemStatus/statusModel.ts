// The service-status chip's rules without the view: levels and their looks, the chip's text and tooltip,
// queue trouble, the administrators' actions per check and how each action's result reads.
import { serviceErrorText } from '@core/service/errors';

export type StatusLevel = 'ok' | 'warn' | 'error';

export interface ServiceCheck {
  status?: string;
  label?: string;
  message?: string;
  latency_ms?: number;
  workers?: Array<{ name: string; active_tasks: number }>;
  providers?: Array<{ name: string; status: string; message?: string; models?: string[] }>;
  bucket?: string;
  region?: string;
  garbage_objects?: number;
  garbage_size?: string;
  referenced_temp_objects?: number;
  prefixes?: Array<{ prefix: string; garbage_objects: number; garbage_size: string }>;
}

export interface SystemStatusReport {
  overall?: string;
  summary?: string;
  celery_mode?: string;
  checks?: Record<string, ServiceCheck>;
}

export const STATUS_LEVELS: Record<
  StatusLevel,
  { tag: string; label: string; dot: string; background: string; border: string; text: string }
> = {
  ok: {
    tag: 'success',
    label: '系统正常',
    dot: '#52c41a',
    background: '#f6ffed',
    border: '#b7eb8f',
    text: '#389e0d',
  },
  warn: {
    tag: 'warning',
    label: '系统需注意',
    dot: '#faad14',
    background: '#fffbe6',
    border: '#ffe58f',
    text: '#d48806',
  },
  error: {
    tag: 'error',
    label: '系统异常',
    dot: '#ff4d4f',
    background: '#fff1f0',
    border: '#ffa39e',
    text: '#cf1322',
  },
};

/** A level outside the three reads as `error`. */
export const levelOf = (value: unknown): StatusLevel =>
  value === 'ok' || value === 'warn' || value === 'error' ? value : 'error';

export const PROVIDER_SHORT_LABELS: Record<string, string> = {
  '服务商 GSRAI': '服务G',
  '服务商 GPT (魔因)': '服务M',
  '服务商 腾讯云 COS': '云COS',
};

export function providerLabel(name: string, label: string | undefined): string {
  const text = label ?? '';
  return name.startsWith('provider_') && PROVIDER_SHORT_LABELS[text] ? PROVIDER_SHORT_LABELS[text] : text;
}

/** The task queue runs remotely and its check fails, or warns that no worker answers. */
export function queueTrouble(report: SystemStatusReport | null): boolean {
  const celery = report?.checks?.celery;
  if (!report || report.celery_mode !== 'celery' || !celery) return false;
  if (celery.status === 'error') return true;
  const msg = celery.message ?? '';
  return celery.status === 'warn' && (msg.includes('无活跃') || msg.includes('检测失败'));
}

/** The chip's level: the report's, else `error` after a failed fetch, else `warn` (nothing known yet). */
export function chipLevel(report: SystemStatusReport | null, error: string | null): StatusLevel {
  if (report) return levelOf(report.overall);
  return error ? 'error' : 'warn';
}

export function chipText(report: SystemStatusReport | null, error: string | null): string {
  const level = chipLevel(report, error);
  const celery = report?.checks?.celery;
  if (
    level === 'error' &&
    celery &&
    (celery.status === 'error' || (celery.message ?? '').includes('无活跃'))
  ) {
    return '⚠ 系统·任务队列离线';
  }
  return STATUS_LEVELS[level].label;
}

export function chipTooltip(report: SystemStatusReport | null, error: string | null): string {
  return '系统状态: ' + (report?.summary || error || '无法获取') + '（点击查看详情）';
}

export type ActionKey = 'restart' | 'restartAll' | 'redis' | 'garbage' | 'cos';

export interface CheckAction {
  button: string;
  title: string;
  text: string;
  confirm: string;
  path: string;
  key: ActionKey;
  /** The component's name in result titles (restarts only). */
  name?: string;
}

export const CHECK_ACTIONS: Record<string, CheckAction> = {
  database: {
    button: '重启',
    title: '确认重启 MySQL？',
    text: '数据库重启期间服务会短暂不可用（1-2秒），已有连接会自动重连。',
    confirm: '确认重启',
    path: '/system/restart/mysql',
    key: 'restart',
    name: '数据库 (MySQL)',
  },
  redis: {
    button: '清空',
    title: '确认清空 Redis 缓存？',
    text: '所有用户会话将失效，需重新登录。任务队列不受影响。',
    confirm: '确认清空',
    path: '/system/clear/redis-cache',
    key: 'redis',
  },
  celery: {
    button: '重启',
    title: '确认重启 Celery Worker？',
    text: '将终止所有 Worker 进程并重新启动，正在执行的任务会失败。',
    confirm: '确认重启',
    path: '/system/restart/celery',
    key: 'restart',
    name: '任务队列 (Celery)',
  },
  beat: {
    button: '重启',
    title: '确认重启 Beat 调度器？',
    text: '将终止 Beat 进程并重新启动，任务调度会短暂中断。',
    confirm: '确认重启',
    path: '/system/restart/beat',
    key: 'restart',
    name: '任务调度器 (Beat)',
  },
  async_submitter: {
    button: '重启',
    title: '确认重启 AsyncSubmitter？',
    text: '将终止 AsyncSubmitter 进程并重新启动，正在处理的 GSRAI G系列任务会中断。',
    confirm: '确认重启',
    path: '/system/restart/async-submitter',
    key: 'restart',
    name: '异步提交器 (AsyncSubmitter)',
  },
  backend: {
    button: '重启',
    title: '确认重启后端服务？',
    text: '将触发后端热重启，服务会短暂不可用（1-2秒）。',
    confirm: '确认重启',
    path: '/system/restart/backend',
    key: 'restart',
    name: '后端服务',
  },
  disk: {
    button: '一键清理',
    title: '确认一键清理垃圾？',
    text: '将清理：孤儿 Prisma 引擎进程、超过2小时未写入的旧日志、超过7天的归档文件、Prisma 临时缓存、/tmp 临时文件。',
    confirm: '确认清理',
    path: '/system/clear/garbage',
    key: 'garbage',
  },
  cos_garbage: {
    button: '清理',
    title: '确认清理 COS 临时垃圾？',
    text: '只清理 materials/、inpaint-mask/、reference-images/ 中未被 Material/Aitask 引用的对象；updates/ 软件包不会被自动清理。',
    confirm: '确认清理',
    path: '/system/clear/cos-garbage',
    key: 'cos',
  },
};

export const RESTART_ALL_PATH = '/system/restart/all';

export interface ActionOutcome {
  kind: 'success' | 'error';
  title: string;
  content: string;
  /** When the status is fetched again, in milliseconds; null for none. */
  refreshMs: number | null;
}

/** How an action's result reads: a reply {success, message}, or the failed request's error. */
export function actionOutcome(
  key: ActionKey,
  result: { reply: { success?: boolean; message?: string } } | { error: unknown },
  name = '',
): ActionOutcome {
  const texts: Record<ActionKey, { ok: string; failed: string; refreshMs: number }> = {
    restart: { ok: name + ' 重启请求已发送', failed: name + ' 重启失败', refreshMs: 2000 },
    restartAll: { ok: '后台服务重启中', failed: '重启失败', refreshMs: 15000 },
    redis: { ok: 'Redis 缓存已清空', failed: '清空失败', refreshMs: 2000 },
    garbage: { ok: '清理完成', failed: '清理失败', refreshMs: 3000 },
    cos: { ok: 'COS 垃圾清理完成', failed: 'COS 垃圾清理失败', refreshMs: 3000 },
  };
  const t = texts[key];
  // A failed full restart leaves the status alone: the service may be half down.
  const afterFailure = key === 'restartAll' ? null : t.refreshMs;
  if ('error' in result) {
    const content = serviceErrorText(result.error, '请求失败', { validation: 'none', useMessage: true });
    return { kind: 'error', title: t.failed, content, refreshMs: afterFailure };
  }
  const { reply } = result;
  if (reply?.success === true) {
    const content =
      key === 'restartAll' ? reply.message || '约 10-15 秒后完成，稍后自动刷新状态' : (reply.message ?? '');
    return { kind: 'success', title: t.ok, content, refreshMs: t.refreshMs };
  }
  return { kind: 'error', title: t.failed, content: reply?.message || '未知错误', refreshMs: afterFailure };
}
