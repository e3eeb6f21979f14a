// The grid of gallery cards: folder cards, record cards and set cards in a wrapping grid whose rows are
// virtualised, so a folder of thousands of files keeps only the rows near the view in the page. A card
// asks its display address when it is rendered, that is within 300 px of the visible area (the overscan).
import {
  useCallback,
  useEffect,
  useMemo,
  useRef,
  useState,
  type CSSProperties,
  type DragEvent,
  type MouseEvent,
  type ReactNode,
} from 'react';
import { Checkbox, Empty, Image, Modal, Spin, Tooltip } from 'antd';
import { useVirtualizer } from '@tanstack/react-virtual';
import type { GalleryItem, SetMember } from '../fileSystem/listImages';
import type { GalleryMenuEntry } from './galleryContextMenu';
import { PointerMenu, type PointerMenuState } from './PointerMenu';

export const CARD_WIDTH = 140;
export const CARD_HEIGHT = 120;
export const GAP = 8;
export const PADDING = 12;
/** Cards within this distance of the visible area are rendered (and ask their addresses). */
export const LOOK_AHEAD_PX = 300;
const ROW_HEIGHT = CARD_HEIGHT + GAP;

export const DRAG_SOURCE_TYPE = 'application/x-gallery-source';
export const DRAG_SNAPSHOT_TYPE = 'application/x-gallery-source-snapshot';

/** What a drag carries besides the record id: enough for another page to take the file. */
export interface GalleryDragSnapshot {
  id: string;
  path: string;
  name: string;
  tab: string;
  category: string;
  mediaType?: string;
}

/** The id last dragged in this page (some drops lose the drag data). */
let lastDraggedId = '';

export interface GalleryGridProps {
  images: GalleryItem[];
  selectedIds: ReadonlySet<string>;
  loading?: boolean;
  onToggleSelect: (event: MouseEvent | { ctrlKey?: boolean }, record: GalleryItem) => void;
  onDelete: (event: MouseEvent, record: GalleryItem) => void;
  getContextMenuItems: (record: GalleryItem) => GalleryMenuEntry[];
  onPreview: (record: GalleryItem) => void;
  onShowMetadata?: (event: MouseEvent, record: GalleryItem) => void;
  height?: number | string;
  onFolderEnter?: (name: string, category: string) => void;
  onDropToFolder?: (dragged: GalleryItem, folder: GalleryItem) => void;
  onCtrlClick?: (event: MouseEvent, record: GalleryItem) => void;
  getDirMenuItems?: (folder: GalleryItem) => GalleryMenuEntry[];
  /** Right click on an empty part of the grid. */
  onBackgroundMenu?: (event: MouseEvent) => GalleryMenuEntry[] | null;
}

const isMarkdown = (name: string) => /\.(md|markdown|txt)$/i.test(name);
const badgeOf = (record: GalleryItem) => {
  const count = record.setCount ?? record.setImages?.length ?? 0;
  const video =
    record.name.includes('完整成片') || (record.setImages ?? []).some((m) => m.mediaType === 'video');
  return `套 ${count}${video ? '项' : '张'}`;
};

/** The record's display address, asked when the card is rendered and again when the record changes. */
function useRecordUrl(record: GalleryItem): { url: string; failed: boolean } {
  const [asked, setAsked] = useState<{ record: GalleryItem | null; url: string; failed: boolean }>({
    record: null,
    url: '',
    failed: false,
  });
  const getUrl = record.url ? undefined : record.getUrl;
  useEffect(() => {
    if (!getUrl) return;
    let live = true;
    getUrl()
      .then((url) => live && setAsked({ record, url, failed: !url }))
      .catch(() => live && setAsked({ record, url: '', failed: true }));
    return () => {
      live = false;
    };
  }, [record, getUrl]);
  if (record.url) return { url: record.url, failed: false };
  if (!getUrl || asked.record !== record) return { url: '', failed: false };
  return asked;
}

function CardContent({ record, url, failed }: { record: GalleryItem; url: string; failed: boolean }) {
  const fill = { width: '100%', height: '100%', objectFit: 'cover' as const, display: 'block' };
  if (isMarkdown(record.name))
    return (
      <div
        style={{
          ...fill,
          background: '#f6f8fa',
          display: 'flex',
          alignItems: 'center',
          justifyContent: 'center',
          fontSize: 28,
        }}
      >
        📄
      </div>
    );
  if (record.mediaType === 'audio')
    return (
      <div
        style={{
          ...fill,
          background: '#1f1f1f',
          color: '#fff',
          display: 'flex',
          alignItems: 'center',
          justifyContent: 'center',
          fontSize: 28,
        }}
      >
        🔊
      </div>
    );
  if (failed)
    return (
      <div
        style={{
          ...fill,
          display: 'flex',
          alignItems: 'center',
          justifyContent: 'center',
          fontSize: 28,
          color: '#faad14',
        }}
      >
        ⚠
      </div>
    );
  if (!url) return <div style={{ ...fill, background: '#fafafa' }} />;
  if (record.mediaType === 'video') return <video src={url} style={fill} muted preload="metadata" />;
  return <img src={url} alt={record.name} style={fill} loading="lazy" decoding="async" draggable={false} />;
}

interface CardProps {
  record: GalleryItem;
  selected: boolean;
  grid: GalleryGridProps;
  onOpenSet: (record: GalleryItem) => void;
  onMenu: (e: MouseEvent, items: GalleryMenuEntry[]) => void;
}

/** A round 20 px button in a corner of a card (its tip is its label); its click stays off the card. */
function CornerButton(props: {
  label: string;
  testId?: string;
  at: CSSProperties;
  shade: string;
  onClick: (e: MouseEvent) => void;
  children: ReactNode;
}) {
  return (
    <Tooltip title={props.label}>
      <span
        role="button"
        aria-label={props.label}
        data-testid={props.testId}
        onClick={(e) => {
          e.stopPropagation();
          props.onClick(e);
        }}
        style={{
          position: 'absolute',
          ...props.at,
          width: 20,
          height: 20,
          borderRadius: 10,
          background: props.shade,
          color: '#fff',
          textAlign: 'center',
          lineHeight: '20px',
          fontSize: 12,
        }}
      >
        {props.children}
      </span>
    </Tooltip>
  );
}

export function GalleryCard({ record, selected, grid, onOpenSet, onMenu }: CardProps) {
  const { url, failed } = useRecordUrl(record);
  const onClick = (e: MouseEvent) => {
    if (e.ctrlKey || e.metaKey) {
      if (grid.onCtrlClick) grid.onCtrlClick(e, record);
      else grid.onToggleSelect(e, record);
      return;
    }
    if (record.setKind) onOpenSet(record);
    else grid.onPreview(record);
  };
  const onDragStart = (e: DragEvent) => {
    lastDraggedId = record.id;
    const snapshot: GalleryDragSnapshot = {
      id: record.id,
      path: record.path,
      name: record.name,
      tab: String(record.tab),
      category: record.category,
      mediaType: record.mediaType,
    };
    e.dataTransfer.setData(DRAG_SOURCE_TYPE, record.id);
    e.dataTransfer.setData(DRAG_SNAPSHOT_TYPE, JSON.stringify(snapshot));
    e.dataTransfer.effectAllowed = 'move';
  };
  return (
    <div
      className="gallery-card"
      data-testid="gallery-card"
      data-name={record.name}
      title="点击预览 · Ctrl+点击多选 · 拖拽移入文件夹"
      draggable
      onDragStart={onDragStart}
      onClick={onClick}
      onContextMenu={(e) => onMenu(e, grid.getContextMenuItems(record))}
      style={{
        position: 'relative',
        width: CARD_WIDTH,
        height: CARD_HEIGHT,
        minWidth: 80,
        borderRadius: 6,
        overflow: 'hidden',
        cursor: 'pointer',
        border: selected ? '2px solid #1677ff' : '1px solid #e5e5e5',
        background: '#fff',
        boxSizing: 'border-box',
      }}
    >
      <CardContent record={record} url={url} failed={failed} />
      <div style={{ position: 'absolute', left: 4, top: 2 }} onClick={(e) => e.stopPropagation()}>
        <Checkbox
          checked={selected}
          onChange={(e) => grid.onToggleSelect(e.nativeEvent as unknown as MouseEvent, record)}
        />
      </div>
      {record.setKind && (
        <span
          style={{
            position: 'absolute',
            right: 4,
            top: 4,
            background: '#52c41a',
            color: '#fff',
            borderRadius: 4,
            padding: '0 4px',
            fontSize: 11,
          }}
        >
          {badgeOf(record)}
        </span>
      )}
      {selected && (
        <CornerButton
          label="删除"
          at={{ right: 4, top: record.setKind ? 24 : 4 }}
          shade="rgba(0,0,0,.6)"
          onClick={(e) => grid.onDelete(e, record)}
        >
          ×
        </CornerButton>
      )}
      {grid.onShowMetadata && (
        <CornerButton
          label="查看元数据"
          testId="show-metadata"
          at={{ left: 4, bottom: 22 }}
          shade="rgba(0,0,0,.5)"
          onClick={(e) => grid.onShowMetadata?.(e, record)}
        >
          ⓘ
        </CornerButton>
      )}
      <div
        style={{
          position: 'absolute',
          left: 0,
          right: 0,
          bottom: 0,
          padding: '1px 4px',
          background: 'rgba(0,0,0,.45)',
          color: '#fff',
          fontSize: 11,
          whiteSpace: 'nowrap',
          overflow: 'hidden',
          textOverflow: 'ellipsis',
        }}
      >
        {record.name}
      </div>
    </div>
  );
}

function FolderCard({
  folder,
  grid,
  onMenu,
}: {
  folder: GalleryItem;
  grid: GalleryGridProps;
  onMenu: CardProps['onMenu'];
}) {
  const [over, setOver] = useState(false);
  const droppable = !!grid.onDropToFolder;
  const enter = () => grid.onFolderEnter?.(folder.name, folder.category);
  const onDrop = (e: DragEvent) => {
    e.preventDefault();
    setOver(false);
    if (!grid.onDropToFolder) return;
    let id = e.dataTransfer.getData(DRAG_SOURCE_TYPE) || lastDraggedId;
    if (!id) {
      try {
        id = (JSON.parse(e.dataTransfer.getData(DRAG_SNAPSHOT_TYPE)) as GalleryDragSnapshot).id;
      } catch {
        id = '';
      }
    }
    const dragged = grid.images.find((r) => r.id === id);
    if (!dragged || dragged.id === folder.id) return;
    grid.onDropToFolder(dragged, folder);
  };
  return (
    <div
      data-testid="gallery-folder"
      data-name={folder.name}
      title={`双击进入 ${folder.name}${grid.getDirMenuItems ? '（可拖拽图片到此处，右键重命名/删除）' : ''}`}
      onClick={enter}
      onDoubleClick={enter}
      onContextMenu={(e) => grid.getDirMenuItems && onMenu(e, grid.getDirMenuItems(folder))}
      onDragOver={(e) => {
        if (!droppable) return;
        e.preventDefault();
        e.dataTransfer.dropEffect = 'move';
        setOver(true);
      }}
      onDragLeave={() => setOver(false)}
      onDrop={onDrop}
      style={{
        width: CARD_WIDTH,
        height: CARD_HEIGHT,
        borderRadius: 6,
        cursor: 'pointer',
        display: 'flex',
        flexDirection: 'column',
        alignItems: 'center',
        justifyContent: 'center',
        boxSizing: 'border-box',
        background: over ? '#e6f4ff' : '#fafafa',
        border: over ? '2px dashed #1677ff' : '1px solid #e5e5e5',
      }}
    >
      <div style={{ fontSize: 40 }}>📁</div>
      <div
        style={{
          fontSize: 12,
          maxWidth: CARD_WIDTH - 12,
          overflow: 'hidden',
          textOverflow: 'ellipsis',
          whiteSpace: 'nowrap',
        }}
      >
        {folder.name}
      </div>
    </div>
  );
}

function SetPreview({
  record,
  onClose,
  grid,
  onMenu,
}: {
  record: GalleryItem | null;
  onClose: () => void;
  grid: GalleryGridProps;
  onMenu: CardProps['onMenu'];
}) {
  const [loaded, setLoaded] = useState<{ record: GalleryItem | null; members: SetMember[] }>({
    record: null,
    members: [],
  });
  useEffect(() => {
    if (!record) return;
    let live = true;
    const load = record.getSetImages
      ? record.getSetImages()
      : Promise.all(
          (record.setImages ?? []).map(async (m) => ({ ...m, url: m.getUrl ? await m.getUrl() : m.url })),
        );
    load
      .then((m) => live && setLoaded({ record, members: m }))
      .catch(() => live && setLoaded({ record, members: [] }));
    return () => {
      live = false;
    };
  }, [record]);
  const members = record && loaded.record === record ? loaded.members : null;
  const count = record?.setImages?.length ?? 0;
  const asRecord = (m: SetMember, i: number): GalleryItem => ({
    id: `${record!.setGroupId}::member-${i}`,
    name: m.name,
    path: m.path,
    url: m.url,
    mediaType: m.mediaType,
    category: m.category,
    subPath: m.subPath,
    tab: record!.tab,
    originalFilePath: m.originalFilePath,
    getUrl: m.getUrl,
  });
  return (
    <Modal
      open={!!record}
      title={record?.name || '套图预览'}
      width={Math.max(300, Math.min(900, count * 220 + 40))}
      footer={null}
      onCancel={onClose}
      destroyOnHidden
    >
      {!members ? (
        <Spin />
      ) : (
        <div
          style={{
            display: 'grid',
            gridTemplateColumns: `repeat(${Math.min(4, Math.max(1, members.length))}, 1fr)`,
            gap: 8,
          }}
        >
          {members.map((m, i) => (
            <div key={i} onContextMenu={(e) => onMenu(e, grid.getContextMenuItems(asRecord(m, i)))}>
              {!m.url ? (
                <div
                  style={{
                    height: 160,
                    background: '#fafafa',
                    display: 'flex',
                    alignItems: 'center',
                    justifyContent: 'center',
                    color: '#999',
                  }}
                >
                  {m.status === 'failed' ? `失败${m.error ? '：' + m.error : ''}` : '空位'}
                </div>
              ) : m.mediaType === 'audio' ? (
                <audio src={m.url} controls style={{ width: '100%' }} />
              ) : m.mediaType === 'video' ? (
                <video src={m.url} controls style={{ width: '100%', maxHeight: 200 }} />
              ) : (
                <Image
                  src={m.url}
                  alt={m.name}
                  style={{ maxHeight: 200, objectFit: 'contain' }}
                  preview={{ mask: '查看大图' }}
                />
              )}
              <div style={{ fontSize: 12, textAlign: 'center' }}>
                {m.positionLabel || m.positionId || `图片 ${i + 1}`}
              </div>
            </div>
          ))}
        </div>
      )}
    </Modal>
  );
}

export function GalleryGrid(props: GalleryGridProps) {
  const { images, selectedIds, loading, height = 'calc(100% - 40px)' } = props;
  const scroller = useRef<HTMLDivElement | null>(null);
  const [width, setWidth] = useState(0);
  const [setRecord, setSetRecord] = useState<GalleryItem | null>(null);
  const [menu, setMenu] = useState<PointerMenuState | null>(null);

  const empty = images.length === 0;
  useEffect(() => {
    const el = scroller.current;
    if (!el) return;
    const measure = () => setWidth(el.clientWidth);
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, [loading, empty]);

  const columns = Math.max(
    1,
    Math.floor((Math.max(width, CARD_WIDTH + 2 * PADDING) - 2 * PADDING + GAP) / (CARD_WIDTH + GAP)),
  );
  const rows = Math.ceil(images.length / columns);
  // The virtualiser hands out fresh measurements on every render; the grid is not memoised by the compiler.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count: rows,
    getScrollElement: () => scroller.current,
    estimateSize: () => ROW_HEIGHT,
    overscan: Math.ceil(LOOK_AHEAD_PX / ROW_HEIGHT),
    paddingStart: PADDING,
    paddingEnd: PADDING,
    initialRect: { width: 800, height: 600 },
  });

  const openMenu = useCallback((e: MouseEvent, items: GalleryMenuEntry[]) => {
    e.preventDefault();
    e.stopPropagation();
    setMenu({ x: e.clientX, y: e.clientY, items });
  }, []);
  const onBackground = (e: MouseEvent) => {
    if (!props.onBackgroundMenu) return;
    const items = props.onBackgroundMenu(e);
    if (items) openMenu(e, items);
  };
  // A scroll closes an open menu.
  const closeMenu = useCallback(() => setMenu(null), []);

  const cells = useMemo(() => images, [images]);
  if (loading)
    return (
      <div style={{ height, display: 'flex', alignItems: 'center', justifyContent: 'center' }}>
        <Spin />
      </div>
    );
  if (images.length === 0)
    return (
      <div
        style={{ height, display: 'flex', alignItems: 'center', justifyContent: 'center' }}
        onContextMenu={onBackground}
      >
        <Empty description="暂无图片" />
        <PointerMenu state={menu} onClose={closeMenu} />
      </div>
    );
  return (
    <>
      <div
        ref={scroller}
        data-testid="gallery-grid"
        style={{ height, overflowY: 'auto', position: 'relative' }}
        onScroll={menu ? closeMenu : undefined}
        onContextMenu={onBackground}
      >
        <div style={{ height: virtualizer.getTotalSize(), position: 'relative' }}>
          {virtualizer.getVirtualItems().map((row) => (
            <div
              key={row.key}
              style={{
                position: 'absolute',
                top: row.start,
                left: PADDING,
                right: PADDING,
                display: 'flex',
                gap: GAP,
                height: CARD_HEIGHT,
              }}
            >
              {cells
                .slice(row.index * columns, row.index * columns + columns)
                .map((record) =>
                  record.isDir ? (
                    <FolderCard key={record.id} folder={record} grid={props} onMenu={openMenu} />
                  ) : (
                    <GalleryCard
                      key={record.id}
                      record={record}
                      selected={selectedIds.has(record.id)}
                      grid={props}
                      onOpenSet={setSetRecord}
                      onMenu={openMenu}
                    />
                  ),
                )}
            </div>
          ))}
        </div>
      </div>
      <SetPreview record={setRecord} onClose={() => setSetRecord(null)} grid={props} onMenu={openMenu} />
      <PointerMenu state={menu} onClose={closeMenu} />
    </>
  );
}
