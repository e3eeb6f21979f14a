// The points page's state and its service calls: the statistics, the account list with its status changes
// and batches, the archive and recharge dialogs, and the ledger and consumption records.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { App as AntApp } from 'antd';
import { adminApi } from '@core/service/api/admin';
import { runOneByOne } from '../shared/sequential';
import {
  BATCH_TEXTS,
  accountQuery,
  batchOutcomeText,
  cancelRequest,
  resourceDoneText,
  resourceRequest,
  subscriptionDoneText,
  subscriptionRequest,
  subscriptionSpan,
  type BatchKind,
  type Period,
  type StatusAction,
} from './pointsAdmin';

type Rec = Record<string, any>;
type Progress = { done: number; total: number } | null;
type Message = ReturnType<typeof AntApp.useApp>['message'];

/** The statistics cards and the reload of the whole page. */
export function usePointsStats() {
  const [tab, setTab] = useState('accounts');
  const [stats, setStats] = useState<Rec | null>(null);
  const [reloadKey, setReloadKey] = useState(0);

  const loadStats = useCallback(async () => {
    try {
      const r = await adminApi.getPointsStats();
      if (r?.success) setStats(r);
    } catch {
      console.error('获取统计失败');
    }
  }, []);
  useEffect(() => {
    void Promise.resolve().then(loadStats);
  }, [loadStats]);

  const reloadAll = () => {
    void loadStats();
    setReloadKey((k) => k + 1);
  };

  return { tab, setTab, stats, reloadKey, loadStats, reloadAll };
}

/** The account list: its query, its page, the selection and the status changes, one at a time in a batch. */
export function useAccounts(reloadKey: number, onChanged: () => void, message: Message) {
  const { modal } = AntApp.useApp();
  const [rows, setRows] = useState<Rec[]>([]);
  const [total, setTotal] = useState(0);
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(20);
  const [search, setSearch] = useState('');
  const [status, setStatus] = useState<string | undefined>();
  const [busyUser, setBusyUser] = useState<unknown>(null);
  const [selected, setSelected] = useState<React.Key[]>([]);
  const [progress, setProgress] = useState<Progress>(null);
  const [recharging, setRecharging] = useState<Rec | null>(null);
  const [archiving, setArchiving] = useState<Rec | null>(null);
  const [tick, setTick] = useState(0);

  useEffect(() => {
    let live = true;
    adminApi
      .getPointAccounts(accountQuery(page, pageSize, search, status))
      .then((r) => {
        if (live && r?.success) {
          setRows(Array.isArray(r.accounts) ? r.accounts : []);
          setTotal(Number(r.total) || 0);
        }
      })
      .catch(() => live && message.error('获取账户列表失败'));
    return () => {
      live = false;
    };
  }, [page, pageSize, search, status, reloadKey, tick, message]);

  const reload = () => {
    setTick((t) => t + 1);
    onChanged();
  };

  /** A filter change goes back to the first page. */
  const filterBy = (text: string) => {
    setSearch(text);
    setPage(1);
  };
  const filterStatus = (value: string | undefined) => {
    setStatus(value);
    setPage(1);
  };
  const turnPage = (p: number, size: number) => {
    setPage(p);
    setPageSize(size);
  };

  const changeStatus = (a: Rec, act: StatusAction) => {
    const verb = act.label;
    modal.confirm({
      title: `${verb}用户`,
      content:
        `确定要${verb}用户「${a.username}」吗？` + (act.to === 'deactivated' ? '注销后用户将无法登录。' : ''),
      okText: '确定',
      cancelText: '取消',
      onOk: async () => {
        setBusyUser(a.userId);
        try {
          const r = await adminApi.updateUserStatus(a.userId, { status: act.to, reason: act.reason });
          if (r?.success) {
            message.success(`用户已${verb}`);
            reload();
          }
        } catch {
          message.error(`${verb}失败`);
        } finally {
          setBusyUser(null);
        }
      },
    });
  };

  const hardDelete = (a: Rec) =>
    modal.confirm({
      title: '永久删除用户',
      content: `确定要彻底删除用户「${a.username}」吗？此操作不可恢复，会清除该用户的所有关联数据（任务、订单、翎币等）。`,
      okText: '确认删除',
      okButtonProps: { danger: true },
      cancelText: '取消',
      onOk: async () => {
        try {
          const r = await adminApi.hardDeleteUser(a.userId);
          if (r?.success) {
            message.success(String(r.message ?? ''));
            reload();
          }
        } catch {
          message.error('删除失败');
        }
      },
    });

  const batch = (kind: BatchKind) => {
    const t = BATCH_TEXTS[kind];
    const ids = [...selected];
    modal.confirm({
      title: t.title,
      content: t.ask(ids.length),
      okText: t.ok,
      okButtonProps: { danger: kind === 'archive' },
      cancelText: '取消',
      onOk: async () => {
        // A reply without success counts as failed, like a raised error.
        const outcome = await runOneByOne(
          ids,
          async (id) =>
            !!(
              kind === 'archive'
                ? await adminApi.archiveUser(id as number, { reason: t.reason })
                : await adminApi.updateUserStatus(id as number, {
                    status: kind === 'enable' ? 'active' : 'disabled',
                    reason: t.reason,
                  })
            )?.success,
          (done, all) => setProgress({ done, total: all }),
        );
        setProgress(null);
        setSelected([]);
        const result = batchOutcomeText(kind, outcome.ok.length, outcome.failed.length);
        if (result.warn) message.warning(result.text);
        else message.success(result.text);
        reload();
      },
    });
  };

  return {
    rows,
    total,
    page,
    pageSize,
    status,
    busyUser,
    selected,
    setSelected,
    progress,
    recharging,
    setRecharging,
    archiving,
    setArchiving,
    reload,
    filterBy,
    filterStatus,
    turnPage,
    changeStatus,
    hardDelete,
    batch,
  };
}

/** The archive dialog: its reason and the archive call. */
export function useArchive(account: Rec, onDone: () => void) {
  const { message } = AntApp.useApp();
  const [reason, setReason] = useState('');
  const archive = async () => {
    try {
      const r = await adminApi.archiveUser(account.userId, { reason: reason.trim() || '管理员手动归档' });
      if (r?.success) {
        message.success('用户已归档到历史记录');
        onDone();
      }
    } catch {
      message.error('归档失败');
    }
  };
  return { reason, setReason, archive };
}

/** The recharge dialog: the resource pack's delta and result, the plan's period, points and count. */
export function useRecharge(account: Rec, onDone: () => void) {
  const { message } = AntApp.useApp();
  const pack = Number(account.resourcePack) || 0;
  const [delta, setDelta] = useState(0);
  const [result, setResult] = useState(pack);
  const [period, setPeriod] = useState<Period>('monthly');
  const [points, setPoints] = useState(0);
  const [count, setCount] = useState(1);
  const [note, setNote] = useState(`充值 - ${account.username}`);
  const [busy, setBusy] = useState<string | null>(null);

  const send = async (what: string, call: () => Promise<any>, done: (r: Rec) => string) => {
    setBusy(what);
    try {
      const r = await call();
      if (!r?.success) {
        message.error('操作失败');
        return;
      }
      message.success(done(r));
      onDone();
    } catch {
      message.error('充值失败');
    } finally {
      setBusy(null);
    }
  };

  const span = useMemo(() => subscriptionSpan(period, count), [period, count]);

  const rechargePack = () =>
    send(
      'pack',
      () => adminApi.adjustPoints(resourceRequest(account.userId, delta, note)),
      () => resourceDoneText(delta),
    );
  const subscribe = () =>
    send(
      'plan',
      () => adminApi.setSubscription(subscriptionRequest(account.userId, period, points, count)),
      (r) => subscriptionDoneText(period, r.monthlyQuota, count),
    );
  const cancelPlan = () =>
    send(
      'cancel',
      () => adminApi.setSubscription(cancelRequest(account.userId)),
      () => '订阅已取消',
    );

  return {
    pack,
    delta,
    setDelta,
    result,
    setResult,
    period,
    setPeriod,
    points,
    setPoints,
    count,
    setCount,
    note,
    setNote,
    busy,
    span,
    rechargePack,
    subscribe,
    cancelPlan,
  };
}

/** The ledger or consumption records: the user list for the filter, the query and its page. */
export function useRecords(kind: 'ledger' | 'consumption') {
  const { message } = AntApp.useApp();
  const [users, setUsers] = useState<Rec[]>([]);
  const [rows, setRows] = useState<Rec[]>([]);
  const [total, setTotal] = useState(0);
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(20);
  const [userId, setUserId] = useState<unknown>();
  const [type, setType] = useState<string | undefined>();
  const [dates, setDates] = useState({ start: '', end: '' });
  const [tick, setTick] = useState(0);

  useEffect(() => {
    adminApi
      .getPointAccounts({ pageSize: 1000 })
      .then((r) => setUsers(Array.isArray(r?.accounts) ? r.accounts : []))
      .catch(() => undefined);
  }, []);

  useEffect(() => {
    let live = true;
    const q: Rec = {
      page,
      pageSize,
      userId,
      startDate: dates.start || undefined,
      endDate: dates.end || undefined,
    };
    if (kind === 'ledger') q.txType = type;
    else q.taskType = type;
    const call = kind === 'ledger' ? adminApi.getPointTransactions(q) : adminApi.getConsumptionRecords(q);
    call
      .then((r) => {
        if (live && r?.success) {
          setRows((kind === 'ledger' ? r.transactions : r.records) ?? []);
          setTotal(Number(r.total) || 0);
        }
      })
      .catch(() => live && message.error(kind === 'ledger' ? '获取翎币流水失败' : '获取消费记录失败'));
    return () => {
      live = false;
    };
    // Dates apply on "搜索" (tick) as well as when typed.
  }, [kind, page, pageSize, userId, type, dates, tick, message]);

  const chooseUser = (v: unknown) => {
    setUserId(v);
    setPage(1);
  };
  const turnPage = (p: number, size: number) => {
    setPage(p);
    setPageSize(size);
  };
  const searchNow = () => {
    setPage(1);
    setTick((t) => t + 1);
  };
  const refresh = () => setTick((t) => t + 1);

  return {
    users,
    rows,
    total,
    page,
    pageSize,
    userId,
    type,
    setType,
    dates,
    setDates,
    chooseUser,
    turnPage,
    searchNow,
    refresh,
  };
}
