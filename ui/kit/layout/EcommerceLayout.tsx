// The frame of production pages: operation and preview cards on top, a materials card under them and the
// works region at the bottom. It loads nothing and calls no service; every page decides what fills it.
import { useMemo, useState, type MouseEvent, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { Badge, Card, Col, Empty, Row, Spin, Switch, Typography } from 'antd';
import {
  CheckCircleFilled,
  CloseCircleFilled,
  DownOutlined,
  FolderOpenOutlined,
  LoadingOutlined,
  PictureOutlined,
  RightOutlined,
} from '@ant-design/icons';
import { FrameGalleryPanel } from './frameGallery';
import './layout.css';

export interface LayoutMaterialItem {
  id: string;
  name: string;
  thumbnail?: string;
  url?: string;
}

export interface LayoutWorkItem {
  id: string;
  title: string;
  thumbnail?: string;
  images?: string[];
  status?: 'success' | 'failed' | 'running';
  tag?: string;
}

export interface EcommerceLayoutProps {
  title?: ReactNode;
  titleExtra?: ReactNode;
  description?: ReactNode;
  operationPanel?: ReactNode;
  previewPanel?: ReactNode;
  customContent?: ReactNode;
  tutorialPanel?: ReactNode;
  statusBar?: ReactNode;
  galleryPanel?: ReactNode;
  rootPath?: string;
  hideMaterialsSection?: boolean;
  materialsTitle?: string;
  materialsUpload?: ReactNode;
  materials?: LayoutMaterialItem[];
  onMaterialClick?: (item: LayoutMaterialItem) => void;
  materialsCollapsed?: boolean;
  materialsExtra?: ReactNode;
  works?: LayoutWorkItem[];
  onWorkClick?: (work: LayoutWorkItem) => void;
  onWorkSetReference?: (work: LayoutWorkItem) => void;
  featureTag?: string;
  loading?: boolean;
  children?: ReactNode;
}

interface ContextMenuState {
  x: number;
  y: number;
  work: LayoutWorkItem;
}

const CARD_MIN_HEIGHT = 480;

function Placeholder({ size }: { size: number }) {
  return (
    <PictureOutlined className="ecommerce-layout-placeholder" style={{ fontSize: size, color: '#bfbfbf' }} />
  );
}

function StatusBadge({ status }: { status?: LayoutWorkItem['status'] }) {
  if (!status) return null;
  const style = { position: 'absolute', top: 4, right: 4, fontSize: 14 } as const;
  if (status === 'success')
    return <CheckCircleFilled data-status="success" style={{ ...style, color: '#52c41a' }} />;
  if (status === 'failed')
    return <CloseCircleFilled data-status="failed" style={{ ...style, color: '#ff4d4f' }} />;
  if (status === 'running')
    return <LoadingOutlined spin data-status="running" style={{ ...style, color: '#1677ff' }} />;
  return null;
}

function OperationCard({
  title,
  titleExtra,
  description,
  operationPanel,
}: Pick<EcommerceLayoutProps, 'title' | 'titleExtra' | 'description' | 'operationPanel'>) {
  const heading = title ? (
    <Typography.Title
      level={4}
      className="ecommerce-layout-title"
      style={{ margin: 0, marginBottom: description ? 4 : 16, display: 'flex', alignItems: 'center' }}
    >
      {title}
      {titleExtra && <span style={{ marginLeft: 8, display: 'inline-flex' }}>{titleExtra}</span>}
    </Typography.Title>
  ) : null;
  return (
    <Card className="ecommerce-layout-operation" style={{ height: '100%', minHeight: CARD_MIN_HEIGHT }}>
      {description ? (
        <div
          className="ecommerce-layout-header"
          style={{ borderBottom: '1px solid #f0f0f0', paddingBottom: 12, marginBottom: 12 }}
        >
          {heading}
          <Typography.Paragraph
            type="secondary"
            className="ecommerce-layout-description"
            style={{ margin: 0 }}
          >
            {description}
          </Typography.Paragraph>
        </div>
      ) : (
        heading
      )}
      {operationPanel}
    </Card>
  );
}

function PreviewCard({
  tutorialPanel,
  statusBar,
  previewPanel,
}: Pick<EcommerceLayoutProps, 'tutorialPanel' | 'statusBar' | 'previewPanel'>) {
  return (
    <Card
      className="ecommerce-layout-preview"
      style={{ height: '100%', minHeight: CARD_MIN_HEIGHT }}
      styles={{ body: { height: '100%', display: 'flex', flexDirection: 'column', gap: 8 } }}
    >
      {tutorialPanel}
      {statusBar}
      <div
        className="ecommerce-layout-preview-area"
        style={{ flex: 1, minHeight: 300, display: 'flex', flexDirection: 'column', gap: 8 }}
      >
        {previewPanel ?? (
          <Empty
            className="ecommerce-layout-preview-empty"
            image={Empty.PRESENTED_IMAGE_SIMPLE}
            description="预览区域"
          />
        )}
      </div>
    </Card>
  );
}

function MaterialsList({
  title,
  upload,
  materials,
  onMaterialClick,
  collapsed,
  onToggle,
  extra,
}: {
  title: string;
  upload?: ReactNode;
  materials: LayoutMaterialItem[];
  onMaterialClick?: (item: LayoutMaterialItem) => void;
  collapsed: boolean;
  onToggle: () => void;
  extra?: ReactNode;
}) {
  return (
    <Card className="ecommerce-layout-materials" size="small">
      <div
        className="ecommerce-layout-materials-header"
        role="button"
        onClick={onToggle}
        style={{ display: 'flex', alignItems: 'center', gap: 8, cursor: 'pointer' }}
      >
        {collapsed ? <RightOutlined /> : <DownOutlined />}
        <FolderOpenOutlined />
        <span style={{ fontWeight: 600 }}>{title}</span>
        <Badge
          className="ecommerce-layout-materials-count"
          count={materials.length}
          showZero
          size="small"
          color="#8c8c8c"
        />
      </div>
      {!collapsed && (
        <div className="ecommerce-layout-materials-body" style={{ marginTop: 8 }}>
          {upload}
          {materials.length === 0 ? (
            <Empty image={Empty.PRESENTED_IMAGE_SIMPLE} description="暂无素材" />
          ) : (
            <div
              className="ecommerce-layout-materials-list"
              style={{
                maxHeight: 200,
                overflowY: 'auto',
                display: 'flex',
                flexDirection: 'column',
                gap: 4,
              }}
            >
              {materials.map((m) => {
                const src = m.thumbnail || m.url;
                return (
                  <div
                    key={m.id}
                    className="ecommerce-layout-material"
                    data-id={m.id}
                    title={m.name}
                    onClick={() => onMaterialClick?.(m)}
                    style={{ display: 'flex', alignItems: 'center', gap: 8, cursor: 'pointer' }}
                  >
                    <div
                      style={{
                        width: 48,
                        height: 48,
                        flex: 'none',
                        display: 'flex',
                        alignItems: 'center',
                        justifyContent: 'center',
                        background: '#f5f5f5',
                        borderRadius: 4,
                        overflow: 'hidden',
                      }}
                    >
                      {src ? (
                        <img src={src} alt="" style={{ width: 48, height: 48, objectFit: 'cover' }} />
                      ) : (
                        <Placeholder size={20} />
                      )}
                    </div>
                    <span className="ecommerce-layout-material-name" style={{ flex: 1, minWidth: 0 }}>
                      {m.name}
                    </span>
                  </div>
                );
              })}
            </div>
          )}
          {extra}
        </div>
      )}
    </Card>
  );
}

function WorksCard({
  works,
  featureTag,
  filterOn,
  onFilterChange,
  loading,
  onWorkClick,
  onContextMenu,
}: {
  works: LayoutWorkItem[];
  featureTag?: string;
  filterOn: boolean;
  onFilterChange: (on: boolean) => void;
  loading: boolean;
  onWorkClick?: (work: LayoutWorkItem) => void;
  onContextMenu: (e: MouseEvent, work: LayoutWorkItem) => void;
}) {
  const shown = useMemo(
    () => (featureTag && filterOn ? works.filter((w) => w.tag === featureTag) : works),
    [works, featureTag, filterOn],
  );
  return (
    <Card className="ecommerce-layout-works" size="small">
      <div
        className="ecommerce-layout-works-toolbar"
        style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between', marginBottom: 8 }}
      >
        <span className="ecommerce-layout-works-count" style={{ fontWeight: 600 }}>
          {'作品库' + '（' + shown.length + ' / ' + works.length + '）'}
        </span>
        {featureTag && (
          <span style={{ display: 'flex', alignItems: 'center', gap: 6, fontSize: 12 }}>
            仅显示当前功能
            <Switch
              className="ecommerce-layout-works-filter"
              size="small"
              checked={filterOn}
              onChange={onFilterChange}
            />
          </span>
        )}
      </div>
      {loading ? (
        <div style={{ textAlign: 'center', padding: 24 }}>
          <Spin />
          <div className="ecommerce-layout-works-loading" style={{ marginTop: 8 }}>
            加载中...
          </div>
        </div>
      ) : shown.length === 0 ? (
        <Empty image={Empty.PRESENTED_IMAGE_SIMPLE} description="暂无作品" />
      ) : (
        <div className="ecommerce-layout-works-grid">
          {shown.map((w) => {
            const src = w.thumbnail || w.images?.[0];
            return (
              <div
                key={w.id}
                className="ecommerce-layout-work"
                data-id={w.id}
                onClick={() => onWorkClick?.(w)}
                onContextMenu={(e) => onContextMenu(e, w)}
                style={{ cursor: 'pointer', minWidth: 0 }}
              >
                <div
                  style={{
                    position: 'relative',
                    aspectRatio: '1 / 1',
                    background: '#f5f5f5',
                    borderRadius: 4,
                    overflow: 'hidden',
                    display: 'flex',
                    alignItems: 'center',
                    justifyContent: 'center',
                  }}
                >
                  {src ? (
                    <img src={src} alt="" style={{ width: '100%', height: '100%', objectFit: 'cover' }} />
                  ) : (
                    <Placeholder size={28} />
                  )}
                  <StatusBadge status={w.status} />
                </div>
                <div className="ecommerce-layout-work-title" style={{ fontSize: 12 }}>
                  {w.title}
                </div>
                {w.tag && (
                  <div className="ecommerce-layout-work-tag" style={{ fontSize: 11, color: '#8c8c8c' }}>
                    {w.tag}
                  </div>
                )}
              </div>
            );
          })}
        </div>
      )}
    </Card>
  );
}

function WorkContextMenu({
  menu,
  onClose,
  onSetReference,
  onView,
}: {
  menu: ContextMenuState;
  onClose: () => void;
  onSetReference: () => void;
  onView: () => void;
}) {
  return createPortal(
    <div
      className="ecommerce-layout-context-overlay"
      onClick={onClose}
      onContextMenu={(e) => {
        e.preventDefault();
        onClose();
      }}
      style={{ position: 'fixed', inset: 0, zIndex: 2000, background: 'transparent' }}
    >
      <div
        className="ecommerce-layout-context-menu"
        role="menu"
        onClick={(e) => e.stopPropagation()}
        style={{
          position: 'fixed',
          left: menu.x,
          top: menu.y,
          background: '#fff',
          borderRadius: 6,
          boxShadow: '0 6px 16px rgba(0, 0, 0, 0.12)',
          padding: '4px 0',
          minWidth: 120,
        }}
      >
        <div className="ecommerce-layout-context-item" role="menuitem" onClick={onSetReference}>
          作为参考图
        </div>
        <div className="ecommerce-layout-context-item" role="menuitem" onClick={onView}>
          查看大图
        </div>
      </div>
    </div>,
    document.body,
  );
}

export function EcommerceLayout({
  title,
  titleExtra,
  description,
  operationPanel,
  previewPanel,
  customContent,
  tutorialPanel,
  statusBar,
  galleryPanel,
  rootPath,
  hideMaterialsSection = false,
  materialsTitle = '素材区',
  materialsUpload,
  materials = [],
  onMaterialClick,
  materialsCollapsed = false,
  materialsExtra,
  works = [],
  onWorkClick,
  onWorkSetReference,
  featureTag,
  loading = false,
  children,
}: EcommerceLayoutProps) {
  const [collapsed, setCollapsed] = useState(materialsCollapsed);
  const [filterOn, setFilterOn] = useState(false);
  const [menu, setMenu] = useState<ContextMenuState | null>(null);

  const openMenu = (e: MouseEvent, work: LayoutWorkItem) => {
    e.preventDefault();
    setMenu({ x: e.clientX, y: e.clientY, work });
  };

  return (
    <div className="ecommerce-layout" style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
      {customContent ? (
        <div className="ecommerce-layout-custom" style={{ flex: 'none' }}>
          {customContent}
        </div>
      ) : (
        <Row
          gutter={12}
          align="stretch"
          className="ecommerce-layout-top"
          style={{ minHeight: 'calc(100vh - 112px)' }}
        >
          <Col span={10}>
            <OperationCard
              title={title}
              titleExtra={titleExtra}
              description={description}
              operationPanel={operationPanel}
            />
          </Col>
          <Col span={14}>
            <PreviewCard tutorialPanel={tutorialPanel} statusBar={statusBar} previewPanel={previewPanel} />
          </Col>
        </Row>
      )}
      {!hideMaterialsSection &&
        (rootPath ? (
          <Card className="ecommerce-layout-materials" size="small">
            <FrameGalleryPanel rootPath={rootPath} />
          </Card>
        ) : (
          <MaterialsList
            title={materialsTitle}
            upload={materialsUpload}
            materials={materials}
            onMaterialClick={onMaterialClick}
            collapsed={collapsed}
            onToggle={() => setCollapsed((c) => !c)}
            extra={materialsExtra}
          />
        ))}
      {galleryPanel ? (
        <div
          className="ecommerce-layout-gallery"
          style={{
            display: 'flex',
            flexDirection: 'column',
            flex: 1,
            minHeight: 400,
            overflow: 'hidden',
          }}
        >
          {galleryPanel}
        </div>
      ) : (
        <WorksCard
          works={works}
          featureTag={featureTag}
          filterOn={filterOn}
          onFilterChange={setFilterOn}
          loading={loading}
          onWorkClick={onWorkClick}
          onContextMenu={openMenu}
        />
      )}
      {menu && (
        <WorkContextMenu
          menu={menu}
          onClose={() => setMenu(null)}
          onSetReference={() => {
            onWorkSetReference?.(menu.work);
            setMenu(null);
          }}
          onView={() => {
            onWorkClick?.(menu.work);
            setMenu(null);
          }}
        />
      )}
      {children}
    </div>
  );
}

export default EcommerceLayout;
