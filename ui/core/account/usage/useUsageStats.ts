// The usage page's state and its service calls: the subscription reply and the recharge orders read once,
// and the paged call records under their task and status filters.
import { useEffect, useState } from 'react';
import { getMySubscription, getOrders } from '@core/service/api/orders';
import { getTaskRecords } from '@core/tasks/taskRecords';

export interface CallRecord {
  id: number | string;
  createdAt?: string;
  taskName?: string;
  model?: string;
  pointsCost?: number;
  refunded?: boolean;
  status?: string;
  finishedAt?: string | null;
}

export function useUsageStats() {
  const [reply, setReply] = useState<any>(null);
  const [subscriptionFailed, setSubscriptionFailed] = useState(false);
  const [orders, setOrders] = useState<any[]>([]);
  const [records, setRecords] = useState<CallRecord[]>([]);
  const [total, setTotal] = useState(0);
  const [page, setPage] = useState(1);
  const [taskName, setTaskName] = useState<string | undefined>(undefined);
  const [statusFilter, setStatusFilter] = useState<string | undefined>(undefined);

  useEffect(() => {
    let alive = true;
    getMySubscription().then(
      (r) => {
        if (!alive) return;
        if (r?.success) setReply(r);
        else setSubscriptionFailed(true);
      },
      () => alive && setSubscriptionFailed(true),
    );
    getOrders().then(
      (list) => alive && setOrders(list),
      () => alive && setOrders([]),
    );
    return () => {
      alive = false;
    };
  }, []);

  useEffect(() => {
    let alive = true;
    getTaskRecords({ page, pageSize: 20, statusFilter, taskName }).then(
      (r) => {
        if (!alive) return;
        setRecords(r.records as CallRecord[]);
        setTotal(r.total);
      },
      () => undefined,
    );
    return () => {
      alive = false;
    };
  }, [page, statusFilter, taskName]);

  /** A filter change goes back to the first page. */
  const filterTask = (v: string | undefined) => {
    setTaskName(v ?? undefined);
    setPage(1);
  };
  const filterStatus = (v: string | undefined) => {
    setStatusFilter(v ?? undefined);
    setPage(1);
  };
  const resetFilters = () => {
    setTaskName(undefined);
    setStatusFilter(undefined);
    setPage(1);
  };

  return {
    reply,
    subscriptionFailed,
    orders,
    records,
    total,
    page,
    setPage,
    taskName,
    statusFilter,
    filterTask,
    filterStatus,
    resetFilters,
  };
}
