// The frame around every page: header (brand and chips, current shop, plan and quota, the task-type
// warning, task chips, user menu), the collapsible side menu with its feature gating, and the content.
import { lazy, Suspense, useState, type ReactNode } from 'react';
import { Button, Divider, Layout, Menu, Modal, Space, Tag, Tooltip } from 'antd';
// The avatar alone: the kit's avatar module adds the avatar group and its popover.
import Avatar from 'antd/es/avatar/Avatar';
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
import { useLocation } from 'react-router-dom';
import { openExternal } from '@core/service/apiClient';
import { contactCardUrl, logoUrl } from './assets';
import { CONTACT_HOST, HELP_DOC_URL, PUBLIC_SITE_URL } from '@core/service/env';
import { displayNameOf, formatQuotaTooltip, remainingQuota } from './layoutModel';
import { NEEDS_SHOP_NOTE, type MenuIcon, type MenuNode } from './menuGating';
import { SystemStatusChip } from '@core/account/systemStatus/SystemStatusChip';
import { UpdateBanner } from './UpdateBanner';
import { PictureIntakeSign } from './PictureIntakeSign';
import { LateAlert, LateDropdown } from './lateComponents';
import { useMainLayout } from './useMainLayout';
import './layout.css';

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

export { ACCOUNT_REFRESH_MS } from './useMainLayout';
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

/**
 * The user block and its menu. The menu's module loads after the first paint; a click on the block before
 * it has arrived opens the menu once it has.
 */
function UserMenu({ name, items }: { name: string; items: MenuProps['items'] }) {
  const [open, setOpen] = useState(false);
  const block = (onClick?: () => void) => (
    <span
      data-testid="user-block"
      style={{ cursor: 'pointer', display: 'flex', alignItems: 'center', gap: 6 }}
      onClick={onClick}
    >
      <Avatar size="small" icon={<UserOutlined />} />
      {name}
    </span>
  );
  return (
    <Suspense fallback={block(() => setOpen(true))}>
      <LateDropdown
        menu={{ items }}
        placement="bottomRight"
        trigger={['click']}
        open={open}
        onOpenChange={setOpen}
      >
        {block()}
      </LateDropdown>
    </Suspense>
  );
}

export function MainLayout({ children }: { children?: ReactNode }) {
  const location = useLocation();
  const layout = useMainLayout(toMenuItems);

  const stop = (e: React.MouseEvent) => e.stopPropagation();
  const quantity = (layout.subscription as { order?: { quantity?: number } } | null)?.order?.quantity;
  const userMenu: MenuProps['items'] = [
    { key: 'account', label: '账户设置', onClick: () => layout.navigate('/account') },
    { key: 'logout', label: '退出登录', onClick: () => layout.logout() },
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
              onClick={() => layout.setRechargeOpen(true)}
            >
              充值
            </span>
            <span style={chipStyle('#4f46e5')} onClick={() => layout.setContactOpen(true)}>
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
          {layout.currentProject ? (
            <Tag color="green" icon={<ShopOutlined />} data-testid="shop-tag">
              {layout.currentProject.name}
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
              background: layout.subscription?.isActive === true ? '#52c41a' : '#ff4d4f',
              flexShrink: 0,
            }}
          />
          {layout.planType ? (
            <Tooltip
              title={
                <span style={{ whiteSpace: 'pre-line' }}>
                  {formatQuotaTooltip(
                    layout.planType,
                    layout.planExpires,
                    layout.monthlyQuota,
                    layout.monthlyConsumed,
                    layout.planStart,
                    quantity,
                  )}
                </span>
              }
            >
              <Tag data-testid="quota-tag">
                月度: <b>{remainingQuota(layout.monthlyQuota, layout.monthlyConsumed)}</b>/
                {layout.monthlyQuota}
              </Tag>
            </Tooltip>
          ) : (
            <Tag data-testid="quota-tag">未订阅</Tag>
          )}
          <Tag color="orange">资源包: {(layout.resourcePack || 0).toLocaleString()}</Tag>
          {layout.initError && (
            <Suspense fallback={null}>
              <LateAlert
                type="warning"
                showIcon
                style={{ flex: 1, minWidth: 0, padding: '2px 8px' }}
                title={INIT_WARNING + layout.initError}
                action={
                  <Button
                    size="small"
                    loading={layout.reloading}
                    onClick={() => void layout.reloadTaskTypes()}
                  >
                    重新加载任务类型配置
                  </Button>
                }
              />
            </Suspense>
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
            {layout.isAdmin && (
              <>
                <span
                  role="button"
                  data-testid="server-task-chip"
                  style={chipStyle('#722ed1')}
                  onClick={() => layout.setServerMonitorOpen(true)}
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
              onClick={() => layout.setLocalMonitorOpen(true)}
            >
              本地任务
              {/* Only what is running: the store keeps every finished task, so counting them grew without end. */}
              <TaskBadge count={layout.counts.active} color="#1677ff" pulse />
            </span>
          </Space>
          <UserMenu name={displayNameOf(layout.user)} items={userMenu} />
        </div>
      </Layout.Header>
      <Layout className="amq-frame-body">
        <Layout.Sider
          width={224}
          collapsedWidth={72}
          collapsed={layout.collapsed}
          theme="light"
          trigger={null}
          data-testid="side-panel"
          style={{ position: 'relative', borderRight: '1px solid #f0f0f0' }}
        >
          <div className="amq-side-scroll">
            <Menu
              mode="inline"
              items={layout.items}
              selectedKeys={[location.pathname]}
              openKeys={layout.collapsed ? layout.popupKeys : layout.openKeys}
              onOpenChange={(keys) =>
                (layout.collapsed ? layout.setPopupKeys : layout.setOpenKeys)(keys as string[])
              }
              onClick={layout.onMenuClick}
              style={{ borderInlineEnd: 0 }}
            />
          </div>
          <div
            role="button"
            title={layout.collapsed ? '展开菜单' : '收起菜单'}
            onClick={layout.toggleCollapsed}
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
            {layout.collapsed ? '>' : '<'}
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
        {layout.localMonitorUsed && (
          <TaskMonitor open={layout.localMonitorOpen} onClose={() => layout.setLocalMonitorOpen(false)} />
        )}
        {layout.isAdmin && layout.serverMonitorUsed && (
          <ServerTaskMonitor
            open={layout.serverMonitorOpen}
            onClose={() => layout.setServerMonitorOpen(false)}
          />
        )}
        {layout.rechargeUsed && (
          <RechargeModal
            visible={layout.rechargeOpen}
            onClose={() => layout.setRechargeOpen(false)}
            onSuccess={layout.refreshAccount}
          />
        )}
      </Suspense>
      <Modal
        title="联系"
        width={380}
        centered
        footer={null}
        open={layout.contactOpen}
        onCancel={() => layout.setContactOpen(false)}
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
