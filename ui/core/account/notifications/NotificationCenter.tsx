// The header's bell: the service's active announcements for everyone and administrator alerts for
// administrators, polled every 30 s and on the administration page's change event. Each new announcement
// pops once as a banner; the drawer lists everything; a row opens its detail. Contents are plain text.
import { useEffect, useEffectEvent, useMemo, useReducer } from 'react';
import { Badge, Button, Drawer, Modal, Tabs, Tag, Tooltip } from 'antd';
import {
  BellOutlined,
  ClockCircleOutlined,
  CloseCircleOutlined,
  CloseOutlined,
  ExclamationCircleOutlined,
  InfoCircleOutlined,
  RightOutlined,
  WarningOutlined,
} from '@ant-design/icons';
import { getActiveAnnouncements, getAdminAlerts } from '@core/service/api/admin';
import { TOKEN_KEY } from '@core/service/apiClient';
import { localStore } from '@core/session/storage';
import { formatDate, ZH_DATE_TIME } from '@core/app/dates';
import { TOP_CENTRE } from '@core/app/topCentre';
import { useStore } from '@core/session/store';
import {
  ANNOUNCEMENT_CHANGED_EVENT,
  ANNOUNCEMENT_LEVELS,
  BANNER_MS,
  NOTIFICATION_POLL_MS,
  POPPED_KEY,
  SEEN_KEY,
  centreReducer,
  combinedList,
  initialCentreState,
  isAlert,
  levelKey,
  relativeTime,
  unreadCount,
  writeIdSet,
  type Announcement,
  type LevelKey,
} from './announcementModel';
import './notifications.css';

const LEVEL_ICONS: Record<LevelKey, typeof InfoCircleOutlined> = {
  info: InfoCircleOutlined,
  warning: WarningOutlined,
  error: CloseCircleOutlined,
};

function LevelIcon({ level }: { level?: string }) {
  const key = levelKey(level);
  const Icon = LEVEL_ICONS[key];
  return <Icon style={{ color: ANNOUNCEMENT_LEVELS[key].color }} />;
}

const listOf = (items: unknown): Announcement[] => (Array.isArray(items) ? (items as Announcement[]) : []);
const idOf = (a: Announcement) => String(a.id);

/** Loads the lists at once, every 30 s and on the change event while a user is present. */
function useAnnouncementLoad(
  userKey: string | null,
  isAdmin: boolean,
  loaded: (lists: { publicList?: Announcement[]; alerts?: Announcement[] }) => void,
) {
  const onLoaded = useEffectEvent(loaded);
  useEffect(() => {
    if (userKey === null) return;
    let alive = true;
    const load = () => {
      if (!localStore.get(TOKEN_KEY)) return;
      const alertRequest = isAdmin ? getAdminAlerts() : Promise.resolve({ success: false });
      void Promise.allSettled([getActiveAnnouncements(), alertRequest]).then(([pub, alert]) => {
        if (!alive) return;
        const lists: { publicList?: Announcement[]; alerts?: Announcement[] } = {};
        if (pub.status === 'fulfilled' && pub.value?.success === true)
          lists.publicList = listOf(pub.value.items);
        if (isAdmin && alert.status === 'fulfilled' && alert.value?.success === true)
          lists.alerts = listOf(alert.value.items);
        if (lists.publicList || lists.alerts) onLoaded(lists);
      });
    };
    load();
    const timer = setInterval(load, NOTIFICATION_POLL_MS);
    window.addEventListener(ANNOUNCEMENT_CHANGED_EVENT, load);
    return () => {
      alive = false;
      clearInterval(timer);
      window.removeEventListener(ANNOUNCEMENT_CHANGED_EVENT, load);
    };
  }, [userKey, isAdmin]);
}

function levelTag(a: Announcement, unknownLabel: string = ANNOUNCEMENT_LEVELS.info.label) {
  const key = levelKey(a.level);
  const known = a.level === 'info' || a.level === 'warning' || a.level === 'error';
  return (
    <Tag color={ANNOUNCEMENT_LEVELS[key].color}>{known ? ANNOUNCEMENT_LEVELS[key].label : unknownLabel}</Tag>
  );
}

function Row({ item, unread, onOpen }: { item: Announcement; unread: boolean; onOpen: () => void }) {
  const color = ANNOUNCEMENT_LEVELS[levelKey(item.level)].color;
  return (
    <div
      className="amq-notice-row"
      data-testid="notice-row"
      onClick={onOpen}
      style={{
        display: 'flex',
        alignItems: 'center',
        gap: 10,
        padding: '10px 12px',
        cursor: 'pointer',
        borderBottom: '1px solid #f0f0f0',
        borderLeft: unread ? `3px solid ${color}` : '3px solid transparent',
        background: unread ? color + '0d' : undefined,
      }}
    >
      <LevelIcon level={item.level} />
      <div style={{ flex: 1, minWidth: 0 }}>
        <div style={{ display: 'flex', alignItems: 'center', gap: 4, minWidth: 0 }}>
          {levelTag(item)}
          {isAlert(item) && <Tag color="red">管理员</Tag>}
          <span
            style={{
              fontWeight: unread ? 600 : 400,
              overflow: 'hidden',
              textOverflow: 'ellipsis',
              whiteSpace: 'nowrap',
              flex: 1,
            }}
          >
            {item.title}
          </span>
          <span style={{ color: '#999', fontSize: 12, whiteSpace: 'nowrap' }}>
            <ClockCircleOutlined /> {relativeTime(item.createdAt)}
          </span>
        </div>
        <div
          style={{
            color: '#666',
            fontSize: 12,
            overflow: 'hidden',
            textOverflow: 'ellipsis',
            whiteSpace: 'nowrap',
          }}
        >
          {item.content}
        </div>
      </div>
      <RightOutlined style={{ color: '#bbb' }} />
    </div>
  );
}

export function NotificationCenter() {
  const user = useStore((s) => s.userInfo);
  const isAdmin = user?.isAdmin === true;
  const userKey = user ? String(user.id ?? user.username ?? 'user') : null;
  const [state, dispatch] = useReducer(centreReducer, undefined, initialCentreState);
  useAnnouncementLoad(userKey, isAdmin, (lists) => dispatch({ type: 'loaded', ...lists }));
  const { publicList, seen, drawerOpen, detail, banner } = state;
  const alerts = useMemo(() => (isAdmin ? state.alerts : []), [isAdmin, state.alerts]);

  // The remembered sets follow the state (write failures are ignored by the storage wrapper).
  useEffect(() => writeIdSet(SEEN_KEY, seen), [seen]);
  useEffect(() => writeIdSet(POPPED_KEY, state.popped), [state.popped]);

  useEffect(() => {
    if (!banner) return;
    const timer = setTimeout(() => dispatch({ type: 'hideBanner' }), BANNER_MS);
    return () => clearTimeout(timer);
  }, [banner]);

  const combined = useMemo(() => combinedList(publicList, alerts, isAdmin), [publicList, alerts, isAdmin]);
  const unread = unreadCount(combined, seen);
  const open = (item: Announcement) => dispatch({ type: 'openDetail', item });
  const openDrawer = () => dispatch({ type: 'openDrawer' });

  const rows = (list: Announcement[], empty: string) =>
    list.length === 0 ? (
      <div style={{ textAlign: 'center', color: '#999', padding: 32 }}>{empty}</div>
    ) : (
      list.map((item) => (
        <Row key={idOf(item)} item={item} unread={!seen.has(idOf(item))} onOpen={() => open(item)} />
      ))
    );

  const countTag = (n: number, color?: string) =>
    n > 0 ? (
      <Tag color={color} style={{ marginInlineStart: 4 }}>
        {n}
      </Tag>
    ) : null;

  const tabs = [
    { key: 'all', label: <span>全部{countTag(combined.length)}</span>, children: rows(combined, '暂无通知') },
    {
      key: 'public',
      label: <span>公告{countTag(publicList.length)}</span>,
      children: rows(publicList, '暂无公告'),
    },
  ];
  if (isAdmin) {
    tabs.push({
      key: 'alerts',
      label: (
        <span>
          <WarningOutlined style={{ color: alerts.length > 0 ? '#ff4d4f' : undefined }} />
          告警{countTag(alerts.length, 'red')}
        </span>
      ),
      children: rows(alerts, '暂无告警'),
    });
  }

  return (
    <>
      <Tooltip title={unread > 0 ? '未读 ' + unread + ' 条通知' : '通知中心'}>
        <span
          data-testid="notification-bell"
          onClick={openDrawer}
          style={{ cursor: 'pointer', flexShrink: 0 }}
        >
          <Badge count={unread} size="small">
            <BellOutlined style={{ fontSize: 18, color: unread > 0 ? '#faad14' : '#999' }} />
          </Badge>
        </span>
      </Tooltip>

      {banner && (
        <div
          className="amq-announcement-banner"
          data-testid="announcement-banner"
          onClick={() => open(banner)}
          style={{
            ...TOP_CENTRE,
            width: 'calc(100% - 32px)',
            maxWidth: 480,
            display: 'flex',
            alignItems: 'center',
            gap: 8,
            padding: '10px 14px',
            background: '#fff',
            border: `1px solid ${ANNOUNCEMENT_LEVELS[levelKey(banner.level)].color}40`,
            borderLeft: `4px solid ${ANNOUNCEMENT_LEVELS[levelKey(banner.level)].color}`,
            borderRadius: 8,
            boxShadow: '0 6px 16px rgba(0,0,0,0.12)',
            cursor: 'pointer',
          }}
        >
          <LevelIcon level={banner.level} />
          {levelTag(banner, '公告')}
          <span
            style={{
              flex: 1,
              minWidth: 0,
              overflow: 'hidden',
              textOverflow: 'ellipsis',
              whiteSpace: 'nowrap',
            }}
          >
            {banner.title}
          </span>
          <CloseOutlined style={{ color: '#999' }} />
        </div>
      )}

      <Drawer
        open={drawerOpen}
        onClose={() => dispatch({ type: 'closeDrawer' })}
        placement="right"
        size={480}
        styles={{ body: { padding: 0 } }}
        title={
          <div style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
            <BellOutlined />
            <span>通知中心</span>
            {unread > 0 && <Tag color="blue">{unread} 条未读</Tag>}
            <span style={{ flex: 1 }} />
            {unread > 0 && (
              <Button
                type="link"
                size="small"
                onClick={() => dispatch({ type: 'markAllRead', ids: combined.map(idOf) })}
              >
                全部标为已读
              </Button>
            )}
          </div>
        }
      >
        {isAdmin && alerts.length > 0 && (
          <div
            style={{
              margin: 12,
              padding: '8px 12px',
              background: '#fff1f0',
              border: '1px solid #ffa39e',
              borderRadius: 6,
              color: '#cf1322',
            }}
          >
            <ExclamationCircleOutlined /> 系统有 <b>{alerts.length}</b> 条管理员告警，请及时处理
          </div>
        )}
        <Tabs defaultActiveKey="all" items={tabs} style={{ padding: '0 12px' }} />
      </Drawer>

      <Modal
        open={detail !== null}
        onCancel={() => dispatch({ type: 'closeDetail' })}
        title={
          detail && (
            <span style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
              <LevelIcon level={detail.level} />
              {detail.title}
            </span>
          )
        }
        footer={<Button onClick={() => dispatch({ type: 'closeDetail' })}>关闭</Button>}
      >
        {detail && (
          <div data-testid="announcement-detail">
            <div style={{ marginBottom: 12 }}>
              {levelTag(detail)}
              <Tag>{isAlert(detail) ? '管理员告警' : '全员公告'}</Tag>
              <span style={{ color: '#999', fontSize: 12 }}>
                {formatDate(detail.createdAt, ZH_DATE_TIME, detail.createdAt ?? '')}
              </span>
            </div>
            <div style={{ whiteSpace: 'pre-wrap', lineHeight: 1.8 }}>{detail.content}</div>
          </div>
        )}
      </Modal>
    </>
  );
}
