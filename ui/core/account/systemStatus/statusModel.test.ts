import { describe, expect, it } from 'vitest';
import {
  CHECK_ACTIONS,
  actionOutcome,
  chipLevel,
  chipText,
  chipTooltip,
  providerLabel,
  queueTrouble,
  type SystemStatusReport,
} from './statusModel';

const report = (overall: string, mode: string, celery?: { status: string; message: string }) =>
  ({
    overall,
    summary: '摘要',
    celery_mode: mode,
    checks: celery ? { celery: { label: '任务队列', ...celery } } : {},
  }) as SystemStatusReport;

describe('chip level, text and tooltip', () => {
  it('reads "系统需注意" with no request made yet, and the error level after a failed fetch', () => {
    expect([chipLevel(null, null), chipText(null, null), chipTooltip(null, null)]).toEqual([
      'warn',
      '系统需注意',
      '系统状态: 无法获取（点击查看详情）',
    ]);
    expect([chipLevel(null, '超时'), chipText(null, '超时'), chipTooltip(null, '超时')]).toEqual([
      'error',
      '系统异常',
      '系统状态: 超时（点击查看详情）',
    ]);
    expect(chipLevel(report('weird', 'celery'), null)).toBe('error');
  });

  // mode × celery status × message: [chip text, queue trouble]
  it.each([
    ['celery', 'error', 'error', 'Worker 宕机', '⚠ 系统·任务队列离线', true],
    ['local', 'error', 'error', 'Worker 宕机', '⚠ 系统·任务队列离线', false],
    ['celery', 'error', 'warn', 'Worker 无活跃进程', '⚠ 系统·任务队列离线', true],
    ['celery', 'warn', 'warn', '检测失败: 超时', '系统需注意', true],
    ['celery', 'error', 'warn', '检测失败: 超时', '系统异常', true],
    ['local', 'warn', 'warn', '无活跃 Worker', '系统需注意', false],
    ['celery', 'warn', 'warn', '延迟偏高', '系统需注意', false],
    ['celery', 'ok', 'ok', '正常', '系统正常', false],
  ])('mode %s, overall %s, celery %s "%s"', (mode, overall, status, message, text, trouble) => {
    const r = report(overall, mode, { status, message });
    expect([chipText(r, null), queueTrouble(r)]).toEqual([text, trouble]);
    expect(chipTooltip(r, '旧错误')).toBe('系统状态: 摘要（点击查看详情）');
  });

  it('shortens provider labels only for provider checks', () => {
    expect(providerLabel('provider_gsrai', '服务商 GSRAI')).toBe('服务G');
    expect(providerLabel('gsrai', '服务商 GSRAI')).toBe('服务商 GSRAI');
    expect(providerLabel('provider_x', '服务商 X')).toBe('服务商 X');
  });
});

describe('action results', () => {
  const failure = (detail?: unknown, message?: string) => ({
    error: Object.assign(
      new Error(message ?? ''),
      detail === undefined ? {} : { response: { data: { detail } } },
    ),
  });

  it.each([
    [
      'restart',
      { reply: { success: true, message: '已发送' } },
      'success',
      '任务队列 (Celery) 重启请求已发送',
      '已发送',
      2000,
    ],
    ['restart', { reply: { success: false } }, 'error', '任务队列 (Celery) 重启失败', '未知错误', 2000],
    ['restart', failure('无权限'), 'error', '任务队列 (Celery) 重启失败', '无权限', 2000],
    ['restart', failure(undefined, 'Network Error'), 'error', '任务队列 (Celery) 重启失败', '请求失败', 2000],
    ['restart', failure(), 'error', '任务队列 (Celery) 重启失败', '请求失败', 2000],
    [
      'restartAll',
      { reply: { success: true } },
      'success',
      '后台服务重启中',
      '约 10-15 秒后完成，稍后自动刷新状态',
      15000,
    ],
    ['restartAll', { reply: { success: false, message: '忙' } }, 'error', '重启失败', '忙', null],
    ['restartAll', failure('down'), 'error', '重启失败', '请求失败', null],
    [
      'restartAll',
      failure(undefined, '无法连接到服务，请检查网络后重试'),
      'error',
      '重启失败',
      '无法连接到服务，请检查网络后重试',
      null,
    ],
    ['redis', { reply: { success: true, message: 'ok' } }, 'success', 'Redis 缓存已清空', 'ok', 2000],
    ['garbage', { reply: { success: false } }, 'error', '清理失败', '未知错误', 3000],
    ['cos', failure('桶不可写'), 'error', 'COS 垃圾清理失败', '桶不可写', 3000],
  ] as const)('%s %#', (key, result, kind, title, content, refreshMs) => {
    expect(actionOutcome(key, result as never, '任务队列 (Celery)')).toEqual({
      kind,
      title,
      content,
      refreshMs,
    });
  });
});

describe('administrator actions per check', () => {
  it.each([
    ['database', '重启', '/system/restart/mysql', 'restart'],
    ['redis', '清空', '/system/clear/redis-cache', 'redis'],
    ['celery', '重启', '/system/restart/celery', 'restart'],
    ['beat', '重启', '/system/restart/beat', 'restart'],
    ['async_submitter', '重启', '/system/restart/async-submitter', 'restart'],
    ['backend', '重启', '/system/restart/backend', 'restart'],
    ['disk', '一键清理', '/system/clear/garbage', 'garbage'],
    ['cos_garbage', '清理', '/system/clear/cos-garbage', 'cos'],
  ])('%s: "%s" posts %s', (check, button, path, key) => {
    expect(CHECK_ACTIONS[check]).toMatchObject({ button, path, key });
  });

  it('offers nothing for other checks', () => {
    expect(CHECK_ACTIONS.provider_gsrai).toBeUndefined();
  });
});
