// How each task list names and colours a task's status. The lists word and colour some statuses
// differently (the monitor says "等待中" where the records say "排队中"), so each status holds the tag of
// every list that shows it.

/** The lists that show a task's status. */
export type StatusList = 'calls' | 'monitor' | 'records' | 'home' | 'statistics' | 'results';

export interface StatusTag {
  label: string;
  color: string;
}

type Tag = readonly [label: string, color: string];

const TAGS: Readonly<Record<string, Partial<Record<StatusList, Tag>>>> = {
  queued: {
    calls: ['排队中', 'blue'],
    monitor: ['等待中', 'gold'],
    records: ['排队中', 'blue'],
    home: ['排队中', 'orange'],
    statistics: ['排队中', 'blue'],
    results: ['排队中', 'blue'],
  },
  pending: { calls: ['待处理', 'blue'], monitor: ['等待中', 'gold'], records: ['待处理', 'blue'] },
  unconfirmed: { monitor: ['确认中', 'default'] },
  running: {
    calls: ['生成中', 'processing'],
    monitor: ['处理中', 'blue'],
    records: ['生成中', 'processing'],
    home: ['生成中', 'blue'],
    statistics: ['生成中', 'processing'],
    results: ['生成中', 'processing'],
  },
  processing: { calls: ['生成中', 'processing'], records: ['生成中', 'processing'] },
  success: {
    calls: ['成功', 'green'],
    monitor: ['已完成', 'green'],
    records: ['已完成', 'success'],
    home: ['成功', 'green'],
    statistics: ['已完成', 'green'],
    results: ['已完成', 'success'],
  },
  failed: {
    calls: ['失败', 'red'],
    monitor: ['失败', 'red'],
    records: ['失败', 'error'],
    home: ['失败', 'red'],
    statistics: ['失败', 'red'],
    results: ['失败', 'error'],
  },
  cancelled: {
    calls: ['已取消', 'default'],
    monitor: ['已取消', 'default'],
    records: ['已取消', 'default'],
    home: ['已取消', 'default'],
    statistics: ['已取消', 'default'],
    results: ['已取消', 'default'],
  },
};

/** The tag `list` shows for a status; undefined where that list has none for it. */
export function statusTag(list: StatusList, status: unknown): StatusTag | undefined {
  const key = String(status);
  const tag = Object.hasOwn(TAGS, key) ? TAGS[key][list] : undefined;
  return tag && { label: tag[0], color: tag[1] };
}

/** The tag `list` shows for a status, or the status itself in the default colour. */
export function statusTagOr(list: StatusList, status: string | undefined | null): StatusTag {
  return statusTag(list, status) ?? { label: String(status ?? ''), color: 'default' };
}
