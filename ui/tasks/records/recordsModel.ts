// The task-records page's rules: task names through the shared display table with the page's own table
// behind it, the status tags, groups per user when the service sends none, the user choices, the times.
import { TASK_DISPLAY_NAMES } from '@core/catalogue/costEstimator';
import { formatDate } from '@core/app/dates';
import type { TaskHistoryRecord } from '@core/tasks/taskRecords';
import { statusTagOr } from '@core/tasks/statusTags';

export { callDuration } from '@core/account/usage/usageModel';

export const RECORDS_PAGE_SIZE = 50;
export const RECORDS_REFRESH_MS = 15000;

/** The page's own names, for keys the shared table lacks or names by the key itself. */
export const PAGE_TASK_NAMES: Readonly<Record<string, string>> = Object.freeze({
  drawing: '绘图',
  detail_page: '详情页',
  detail_page_inspiration: '详情页-灵感',
  detail_page_replica: '详情页-复刻',
  detail_page_replace: '详情页-替换',
  main_image: '主图',
  product_fusion: '智能融图',
  poster: '海报',
  model_tryon: '模特与展示',
  combo: '组合图',
  model_library: '模特系统',
  feature_image: '买家秀',
  cutout: '背景移除',
  expand: '高清化',
  white_background: '白底图',
  image_analysis: '图片分析',
  title_optimize: '标题优化',
  desc_write: '详情文案',
  image_to_video: '图生视频',
  video_clone_analysis: '视频复刻分析',
  video_clone_storyboard: '视频复刻分镜图',
  video_clone_shot: '视频复刻镜头',
});

export function taskNameLabel(key: string | undefined | null): string {
  if (!key) return '-';
  const shared = TASK_DISPLAY_NAMES[key];
  if (shared !== undefined && shared !== key) return shared;
  return PAGE_TASK_NAMES[key] ?? key;
}

export function recordStatus(status: string | undefined): { label: string; color: string } {
  return statusTagOr('records', status);
}

export interface TaskHistoryGroup {
  userId: number;
  userName: string;
  total: number;
  pointsTotal: number;
  records: TaskHistoryRecord[];
}

export const userLabel = (userId: unknown, userName?: string) => userName || '用户#' + userId;

/** The service's groups when it sent some, else one per user in order of first appearance, costliest first. */
export function groupsOf(records: TaskHistoryRecord[], sent: unknown): TaskHistoryGroup[] {
  if (Array.isArray(sent) && sent.length > 0) return sent as TaskHistoryGroup[];
  const groups = new Map<number, TaskHistoryGroup>();
  for (const r of records) {
    const id = Number(r.userId);
    let g = groups.get(id);
    if (!g) {
      g = { userId: id, userName: userLabel(id, r.userName), total: 0, pointsTotal: 0, records: [] };
      groups.set(id, g);
    }
    g.total += 1;
    g.pointsTotal += Number(r.pointsCost) || 0;
    g.records.push(r);
  }
  return [...groups.values()].sort((a, b) => b.pointsTotal - a.pointsTotal);
}

/** The distinct users of the loaded records, by id ascending. */
export function userOptions(records: TaskHistoryRecord[]): Array<{ value: number; label: string }> {
  const seen = new Map<number, string>();
  for (const r of records) {
    const id = Number(r.userId);
    if (!seen.has(id)) seen.set(id, userLabel(id, r.userName));
  }
  return [...seen].sort(([a], [b]) => a - b).map(([value, label]) => ({ value, label }));
}

/** The user the request names: the chosen one with "全部" on, the current user with it off. */
export function requestedUser(
  showAll: boolean,
  chosen: number | undefined,
  own: number | string | undefined,
): number | string | undefined {
  return showAll ? chosen : own;
}

/** "MM-DD HH:mm" of a time text, "-" without a readable one. */
export const shortTime = (text: string | undefined | null): string => formatDate(text, 'MM-DD HH:mm', '-');
