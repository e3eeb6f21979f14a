// The frame's state and effects: the message service for the client, the task poller, the service's
// feature switches, the account refresh, the menu's open keys and gating, the header's dialogs and the
// task-type reload.
import { useEffect, useMemo, useRef, useState } from 'react';
import { App as AntApp } from 'antd';
import type { MenuProps } from 'antd';
import { useNavigate } from 'react-router-dom';
import { getSidebarStatus } from '@core/service/api/system';
import { getMe } from '@core/service/api/auth';
import { countTasks, sweepLegacyKeys } from './layoutModel';
import {
  buildMenuNodes,
  menuClickDecision,
  parseSidebarStatus,
  type MenuNode,
  type SidebarStatus,
} from './menuGating';
import { menuTables } from './installedFeatures';
import { useStore, type PointsDetail } from '@core/session/store';

export const ACCOUNT_REFRESH_MS = 30000;

/** True from the first time `open` is true: a dialog's module loads on its first opening and stays mounted. */
function useOpenedOnce(open: boolean): boolean {
  const [opened, setOpened] = useState(open);
  if (open && !opened) setOpened(true);
  return opened || open;
}
function applyAccount(reply: { points?: unknown; subscription?: unknown } | null | undefined): void {
  const s = useStore.getState();
  const points = reply?.points;
  s.setPointsDetail(
    points && typeof points === 'object'
      ? (points as PointsDetail)
      : typeof points === 'number'
        ? points
        : { balance: 0 },
  );
  s.setSubscription(reply?.subscription ?? null);
}

/** One-time work of the first mount: the message service for the client, legacy keys, the task poller. */
function useLayoutLifecycle(): void {
  const { message } = AntApp.useApp();
  useEffect(() => {
    useStore.getState().setMessageApi({
      warning: (c) => message.warning(c),
      success: (c) => message.success(c),
      error: (c) => message.error(c),
      info: (c) => message.info(c),
    });
    sweepLegacyKeys();
    let stopped = false;
    let stop: (() => void) | null = null;
    void import('@core/tasks/taskPoller').then(({ startTaskPoller, stopTaskPoller }) => {
      if (stopped) return;
      startTaskPoller();
      stop = stopTaskPoller;
    });
    return () => {
      stopped = true;
      stop?.();
      useStore.getState().setMessageApi(null);
    };
  }, [message]);
}

/** The service's feature switches, once per token value; a failure leaves the map empty. */
function useSidebarStatus(token: string | null): SidebarStatus {
  const [loaded, setLoaded] = useState<{ token: string; status: SidebarStatus } | null>(null);
  useEffect(() => {
    if (!token) return;
    let alive = true;
    getSidebarStatus().then(
      (reply) => alive && setLoaded({ token, status: parseSidebarStatus(reply) }),
      () => alive && setLoaded({ token, status: {} }),
    );
    return () => {
      alive = false;
    };
  }, [token]);
  return loaded && loaded.token === token ? loaded.status : {};
}

/** The account refresh: at once and every 30 s while a token and a user are present. */
function useAccountRefresh(token: string | null, hasUser: boolean): void {
  useEffect(() => {
    if (!token || !hasUser) return;
    const refresh = () => {
      getMe().then(applyAccount, () => undefined);
    };
    refresh();
    const timer = setInterval(refresh, ACCOUNT_REFRESH_MS);
    return () => clearInterval(timer);
  }, [token, hasUser]);
}

/** The frame's state; `toItems` turns the gated menu nodes into the menu's items. */
export function useMainLayout(toItems: (nodes: MenuNode[]) => NonNullable<MenuProps['items']>) {
  const navigate = useNavigate();
  const { message } = AntApp.useApp();
  const token = useStore((s) => s.token);
  const user = useStore((s) => s.userInfo);
  const currentProject = useStore((s) => s.currentProject);
  const resourcePack = useStore((s) => s.resourcePack);
  const monthlyQuota = useStore((s) => s.monthlyQuota);
  const monthlyConsumed = useStore((s) => s.monthlyConsumed);
  const planType = useStore((s) => s.planType);
  const planExpires = useStore((s) => s.planExpires);
  const planStart = useStore((s) => s.planStart);
  const subscription = useStore((s) => s.subscription);
  const runningTasks = useStore((s) => s.runningTasks);
  const initError = useStore((s) => s.initError);
  const logout = useStore((s) => s.logout);
  const isAdmin = user?.isAdmin === true;

  useLayoutLifecycle();
  const status = useSidebarStatus(token);
  useAccountRefresh(token, Boolean(user));

  const [collapsed, setCollapsed] = useState(false);
  // The open submenus of the expanded panel; the collapsed panel's pop-ups have their own keys, so the
  // expanded panel opens again as it was left.
  const [openKeys, setOpenKeys] = useState<string[]>(['ecommerce-quick', 'assets-manage']);
  const [popupKeys, setPopupKeys] = useState<string[]>([]);
  const [contactOpen, setContactOpen] = useState(false);
  const [rechargeOpen, setRechargeOpen] = useState(false);
  const [localMonitorOpen, setLocalMonitorOpen] = useState(false);
  const [serverMonitorOpen, setServerMonitorOpen] = useState(false);
  const rechargeUsed = useOpenedOnce(rechargeOpen);
  const localMonitorUsed = useOpenedOnce(localMonitorOpen);
  const serverMonitorUsed = useOpenedOnce(serverMonitorOpen);
  const [reloading, setReloading] = useState(false);
  const devToolsOpened = useRef(false);
  useEffect(() => {
    if (!isAdmin || devToolsOpened.current) return;
    devToolsOpened.current = true;
    setOpenKeys((keys) => (keys.includes('dev-tools') ? keys : [...keys, 'dev-tools']));
  }, [isAdmin]);

  const ready = Boolean(token && currentProject);
  const tables = useMemo(() => menuTables(), []);
  const items = useMemo(
    () => toItems(buildMenuNodes(ready, isAdmin, status, tables)),
    [ready, isAdmin, status, tables, toItems],
  );
  const counts = countTasks(runningTasks);

  const onMenuClick: MenuProps['onClick'] = ({ key }) => {
    const d = menuClickDecision(key, Boolean(token), Boolean(currentProject));
    if (d.kind === 'login') {
      message.warning('请先登录');
      navigate('/login');
    } else if (d.kind === 'needShop') {
      message.warning('请先选择一个店铺再操作');
    } else if (d.kind === 'navigate') {
      navigate(d.to);
    }
  };

  const reloadTaskTypes = async () => {
    if (reloading) return;
    setReloading(true);
    try {
      const ok = await useStore.getState().reloadTaskTypeConfigs();
      if (ok) message.success('任务类型配置已重新加载，翎币预估重新生效');
      else message.error('任务类型配置重载失败：云端不可达或后端错误');
    } catch {
      message.error('任务类型配置重载失败：云端不可达或后端错误');
    } finally {
      setReloading(false);
    }
  };

  const toggleCollapsed = () => {
    setPopupKeys([]);
    setCollapsed((c) => !c);
  };
  const refreshAccount = () => {
    getMe().then(applyAccount, () => undefined);
  };

  return {
    navigate,
    user,
    currentProject,
    resourcePack,
    monthlyQuota,
    monthlyConsumed,
    planType,
    planExpires,
    planStart,
    subscription,
    initError,
    logout,
    isAdmin,
    collapsed,
    toggleCollapsed,
    openKeys,
    setOpenKeys,
    popupKeys,
    setPopupKeys,
    contactOpen,
    setContactOpen,
    rechargeOpen,
    setRechargeOpen,
    localMonitorOpen,
    setLocalMonitorOpen,
    serverMonitorOpen,
    setServerMonitorOpen,
    rechargeUsed,
    localMonitorUsed,
    serverMonitorUsed,
    reloading,
    items,
    counts,
    onMenuClick,
    reloadTaskTypes,
    refreshAccount,
  };
}
