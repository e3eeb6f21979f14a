// The frame around every page: header (brand and chips, current shop, plan and quota, the task-type
// warning, task chips, user menu), the collapsible side menu with its feature gating, and the content.
import { lazy, Suspense, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import {
  Alert,
  App as AntApp,
  Avatar,
  Button,
  Divider,
  Dropdown,
  Layout,
  Menu,
  Modal,
  Space,
  Tag,
  Tooltip,
} from 'antd';
import type { MenuProps } from 'antd';
import {
  FolderOpenOutlined,
  HighlightOutlined,
  HomeOutlined,
  SettingOutlined,
  ShopOutlined,
  ThunderboltOutlined,
  ToolOutlined,
  UserOutlined,
} from '@ant-design/icons';
import { useLocation, useNavigate } from 'react-router-dom';
import { openExternal } from '@core/service/apiClient';
import { getSidebarStatus } from '@core/service/api/system';
import { getMe } from '@core/service/api/auth';
import { contactCardUrl, logoUrl } from './assets';
import { CONTACT_HOST, HELP_DOC_URL, PUBLIC_SITE_URL } from '@core/service/env';
import {
  countTasks,
  displayNameOf,
  formatQuotaTooltip,
  remainingQuota,
  sweepLegacyKeys,
} from './layoutModel';
import {
  NEEDS_SHOP_NOTE,
  buildMenuNodes,
  menuClickDecision,
  parseSidebarStatus,
  type MenuIcon,
  type MenuNode,
  type SidebarStatus,
} from './menuGating';
import { menuTables } from './installedFeatures';
import { useStore, type PointsDetail } from '@core/session/store';
import { SystemStatusChip } from '@core/account/systemStatus/SystemStatusChip';
import { UpdateBanner } from './UpdateBanner';
import { PictureIntakeSign } from './PictureIntakeSign';

// What the frame shows only on demand (the monitors, the recharge dialog) or after the first paint (the
// notification centre, the task poller) loads in chunks of its own, so the first screen does not wait for
// their tables, tabs, drawers and number inputs.
const NotificationCenter = lazy(() =>
  import('@core/account/notifications/NotificationCenter').then((m) => ({ default: m.NotificationCenter })),
);
const RechargeModal = lazy(() =>
  import('@core/account/recharge/RechargeModal').then((m) => ({ default: m.RechargeModal })),
);
const TaskMonitor = lazy(() => import('@core/tasks/TaskMonitor').then((m) => ({ default: m.TaskMonitor })));
const ServerTaskMonitor = lazy(() =>
  import('@core/tasks/ServerTaskMonitor').then((m) => ({ default: m.ServerTaskMonitor })),
);

/** True from the first time `open` is true: a dialog's module loads on its first opening and stays mounted. */
function useOpenedOnce(open: boolean): boolean {
  const [opened, setOpened] = useState(open);
  if (open && !opened) setOpened(true);
  return opened || open;
}
import './layout.css';

export const ACCOUNT_REFRESH_MS = 30000;
const INIT_WARNING = '任务类型配置未就绪：翎币预估可能为 ? 翎币，提交后以云端实际扣款为准。';

const MENU_ICONS: Record<MenuIcon, ReactNode> = {
  home: <HomeOutlined />,
  shops: <ShopOutlined />,
  drawing: <HighlightOutlined />,
  ecommerce: <ThunderboltOutlined />,
  assets: <FolderOpenOutlined />,
  system: <SettingOutlined />,
  devTools: <ToolOutlined />,
};

/**
 * A submenu's label; the "（请先选择店铺）" note goes on a line of its own in smaller type, so the whole
 * text fits the 224-pixel panel without being cut.
 */
function submenuLabel(label: string): ReactNode {
  const at = label.indexOf(NEEDS_SHOP_NOTE);
  if (at < 0) return label;
  return (
    <span className="amq-menu-title-wrap">
      {label.slice(0, at)}
      <span className="amq-menu-note">{label.slice(at)}</span>
    </span>
  );
}

function toMenuItems(nodes: MenuNode[]): NonNullable<MenuProps['items']> {
  return nodes.map((n) => {
    const icon = n.icon ? MENU_ICONS[n.icon] : undefined;
    if (n.type === 'group') {
      return { type: 'group' as const, key: n.key, label: n.label, children: toMenuItems(n.children ?? []) };
    }
    if (n.children || n.label.includes(NEEDS_SHOP_NOTE)) {
      // The collapsed panel shows a submenu's label as the title of its pop-up.
      return {
        key: n.key,
        icon,
        label: submenuLabel(n.label),
        title: n.label,
        disabled: n.disabled,
        children: n.children ? toMenuItems(n.children) : undefined,
      };
    }
    // The collapsed panel shows a top entry's label as its tooltip.
    return {
      key: n.key,
      icon,
      label: <span style={{ whiteSpace: 'pre' }}>{n.label}</span>,
      title: n.label,
      disabled: n.disabled,
    };
  });
}

function siteDomain(url: string): string {
  try {
    return new URL(url).host;
  } catch {
    return url;
  }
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

function TaskBadge({ count, color, pulse }: { count: number; color: string; pulse?: boolean }) {
  if (count <= 0) return null;
  return (
    <span
      className={pulse ? 'amq-pulse' : undefined}
      style={{
        minWidth: 18,
        height: 18,
        padding: '0 5px',
        borderRadius: 9,
        background: color,
        color: '#fff',
        fontSize: 11,
        lineHeight: '18px',
        textAlign: 'center',
        marginLeft: 4,
      }}
    >
      {count}
    </span>
  );
}

function chipStyle(color: string): React.CSSProperties {
  return {
    padding: '0 8px',
    borderRadius: 10,
    border: `1px solid ${color}`,
    color,
    fontSize: 12,
    lineHeight: '20px',
    cursor: 'pointer',
    userSelect: 'none',
  };
}

export function MainLayout({ children }: { children?: ReactNode }) {
  const navigate = useNavigate();
  const location = useLocation();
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
    () => toMenuItems(buildMenuNodes(ready, isAdmin, status, tables)),
    [ready, isAdmin, status, tables],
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

  const stop = (e: React.MouseEvent) => e.stopPropagation();
  const quantity = (subscription as { order?: { quantity?: number } } | null)?.order?.quantity;
  const userMenu: MenuProps['items'] = [
    { key: 'account', label: '账户设置', onClick: () => navigate('/account') },
    { key: 'logout', label: '退出登录', onClick: () => logout() },
  ];

  return (
    <Layout className="amq-frame">
      <Layout.Header
        style={{
          height: 64,
          flexShrink: 0,
          display: 'flex',
          alignItems: 'center',
          gap: 12,
          background: '#fff',
          padding: '0 16px',
          borderBottom: '1px solid #f0f0f0',
          // The UI kit's header sets its line height to its own height, which made the chips taller.
          lineHeight: 'normal',
        }}
      >
        <div
          data-testid="brand-block"
          style={{ display: 'flex', alignItems: 'center', gap: 8, cursor: 'pointer', flexShrink: 0 }}
          onClick={() => void openExternal(PUBLIC_SITE_URL)}
        >
          <img src={logoUrl} alt="霁翎楼图创" width={54} height={54} />
          <span style={{ fontWeight: 600, color: '#1d39c4' }}>{siteDomain(PUBLIC_SITE_URL)}</span>
          <span onClick={stop} style={{ display: 'flex', gap: 4 }}>
            <span
              style={chipStyle('#52c41a')}
              data-testid="recharge-chip"
              onClick={() => setRechargeOpen(true)}
            >
              充值
            </span>
            <span style={chipStyle('#4f46e5')} onClick={() => setContactOpen(true)}>
              联系
            </span>
            <span style={chipStyle('#13c2c2')} onClick={() => void openExternal(HELP_DOC_URL)}>
              帮助
            </span>
          </span>
        </div>
        <div
          style={{
            flex: 1,
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'flex-end',
            gap: 12,
            minWidth: 0,
          }}
        >
          {currentProject ? (
            <Tag color="green" icon={<ShopOutlined />} data-testid="shop-tag">
              {currentProject.name}
            </Tag>
          ) : (
            <Tag color="warning" data-testid="shop-tag">
              ⚠️ 请先选择一个店铺
            </Tag>
          )}
          <span
            data-testid="subscription-dot"
            style={{
              width: 8,
              height: 8,
              borderRadius: 4,
              background: subscription?.isActive === true ? '#52c41a' : '#ff4d4f',
              flexShrink: 0,
            }}
          />
          {planType ? (
            <Tooltip
              title={
                <span style={{ whiteSpace: 'pre-line' }}>
                  {formatQuotaTooltip(
                    planType,
                    planExpires,
                    monthlyQuota,
                    monthlyConsumed,
                    planStart,
                    quantity,
                  )}
                </span>
              }
            >
              <Tag data-testid="quota-tag">
                月度: <b>{remainingQuota(monthlyQuota, monthlyConsumed)}</b>/{monthlyQuota}
              </Tag>
            </Tooltip>
          ) : (
            <Tag data-testid="quota-tag">未订阅</Tag>
          )}
          <Tag color="orange">资源包: {(resourcePack || 0).toLocaleString()}</Tag>
          {initError && (
            <Alert
              type="warning"
              showIcon
              style={{ flex: 1, minWidth: 0, padding: '2px 8px' }}
              title={INIT_WARNING + initError}
              action={
                <Button size="small" loading={reloading} onClick={() => void reloadTaskTypes()}>
                  重新加载任务类型配置
                </Button>
              }
            />
          )}
          <Suspense fallback={null}>
            <NotificationCenter />
          </Suspense>
          <Space
            size={6}
            data-testid="task-group"
            style={{
              border: '1px solid #e5e7eb',
              borderRadius: 16,
              padding: '2px 10px',
              flexShrink: 0,
              height: 32,
              alignItems: 'center',
            }}
          >
            <SystemStatusChip />
            <Divider orientation="vertical" style={{ margin: 0 }} />
            {isAdmin && (
              <>
                <span
                  role="button"
                  data-testid="server-task-chip"
                  style={chipStyle('#722ed1')}
                  onClick={() => setServerMonitorOpen(true)}
                >
                  后台任务
                </span>
                <Divider orientation="vertical" style={{ margin: 0 }} />
              </>
            )}
            <span
              role="button"
              data-testid="local-task-chip"
              style={{ ...chipStyle('#1677ff'), display: 'inline-flex', alignItems: 'center' }}
              onClick={() => setLocalMonitorOpen(true)}
            >
              本地任务
              {/* Only what is running: the store keeps every finished task, so counting them grew without end. */}
              <TaskBadge count={counts.active} color="#1677ff" pulse />
            </span>
          </Space>
          <Dropdown menu={{ items: userMenu }} placement="bottomRight" trigger={['click']}>
            <span
              data-testid="user-block"
              style={{ cursor: 'pointer', display: 'flex', alignItems: 'center', gap: 6 }}
            >
              <Avatar size="small" icon={<UserOutlined />} />
              {displayNameOf(user)}
            </span>
          </Dropdown>
        </div>
      </Layout.Header>
      <Layout className="amq-frame-body">
        <Layout.Sider
          width={224}
          collapsedWidth={72}
          collapsed={collapsed}
          theme="light"
          trigger={null}
          data-testid="side-panel"
          style={{ position: 'relative', borderRight: '1px solid #f0f0f0' }}
        >
          <div className="amq-side-scroll">
            <Menu
              mode="inline"
              items={items}
              selectedKeys={[location.pathname]}
              openKeys={collapsed ? popupKeys : openKeys}
              onOpenChange={(keys) => (collapsed ? setPopupKeys : setOpenKeys)(keys as string[])}
              onClick={onMenuClick}
              style={{ borderInlineEnd: 0 }}
            />
          </div>
          <div
            role="button"
            title={collapsed ? '展开菜单' : '收起菜单'}
            onClick={() => {
              setPopupKeys([]);
              setCollapsed((c) => !c);
            }}
            style={{
              position: 'absolute',
              top: '50%',
              right: -12,
              transform: 'translateY(-50%)',
              width: 12,
              height: 48,
              lineHeight: '48px',
              textAlign: 'center',
              fontSize: 10,
              background: '#fff',
              border: '1px solid #f0f0f0',
              borderLeft: 0,
              borderRadius: '0 6px 6px 0',
              cursor: 'pointer',
              zIndex: 10,
            }}
          >
            {collapsed ? '>' : '<'}
          </div>
        </Layout.Sider>
        <Layout.Content
          className="amq-content"
          data-testid="content-area"
          style={{ padding: 24, background: '#f0f2f5', overflowY: 'auto' }}
        >
          <UpdateBanner />
          <PictureIntakeSign />
          {children}
        </Layout.Content>
      </Layout>
      <Suspense fallback={null}>
        {localMonitorUsed && (
          <TaskMonitor open={localMonitorOpen} onClose={() => setLocalMonitorOpen(false)} />
        )}
        {isAdmin && serverMonitorUsed && (
          <ServerTaskMonitor open={serverMonitorOpen} onClose={() => setServerMonitorOpen(false)} />
        )}
        {rechargeUsed && (
          <RechargeModal
            visible={rechargeOpen}
            onClose={() => setRechargeOpen(false)}
            onSuccess={() => {
              getMe().then(applyAccount, () => undefined);
            }}
          />
        )}
      </Suspense>
      <Modal
        title="联系"
        width={380}
        centered
        footer={null}
        open={contactOpen}
        onCancel={() => setContactOpen(false)}
      >
        <div style={{ textAlign: 'center' }}>
          <div style={{ fontSize: 20, fontWeight: 'bold', color: '#1d39c4' }}>霁翎楼图创</div>
          <img
            src={contactCardUrl}
            alt="联系方式二维码"
            width={240}
            height={240}
            style={{ objectFit: 'contain', borderRadius: 8 }}
          />
          <div>官网：{CONTACT_HOST}</div>
        </div>
      </Modal>
    </Layout>
  );
}
