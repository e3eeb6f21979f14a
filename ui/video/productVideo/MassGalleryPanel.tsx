// The half-finished products panel: a small file browser of the MASS folder (keyframes, clips, narration,
// music and video sets) that can show any other gallery folder, preview files, hand pictures and sets to
// the page, move files between gallery folders and delete files or whole video sets.
import { useEffect, useState, type MouseEvent } from 'react';
import { App as AntApp, Modal, Select, Spin } from 'antd';
import { useStore } from '@core/session/store';
import { GALLERY_DIRS, GALLERY_DIR_LABELS } from '@core/shop/featureRegistry';
import { deleteFile, readFile, saveFile } from '@core/shop/projectFs';
import { ALL_CATEGORIES, listImages, type GalleryItem } from '@media/fileSystem';
import { GalleryGrid } from '@media/gallery/GalleryGrid';
import { buildGalleryContextMenu } from '@media/gallery/galleryContextMenu';
import { MASS_GALLERY_DIR } from '../storyboard';
import { deleteVideoSetFiles } from './videoSet';

export interface MassGalleryPanelProps {
  refreshKey: number;
  onSendToReference?: (url: string) => void;
  onSendToBrandRef?: (url: string) => void;
  onSendToVideoEditor?: (record: GalleryItem) => void;
  onLoadVideoSet?: (record: GalleryItem) => void;
  onDeleted?: () => void;
}

interface Preview {
  type: 'image' | 'video' | 'audio';
  url: string;
  title: string;
}

const labelOf = (dir: string) => GALLERY_DIR_LABELS[dir] ?? dir;
const categoryOptions = [
  { value: ALL_CATEGORIES, label: '全部功能图' },
  ...GALLERY_DIRS.map((d) => ({ value: d, label: labelOf(d) })),
];

export function MassGalleryPanel(props: MassGalleryPanelProps) {
  const { message, modal } = AntApp.useApp();
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  const [category, setCategory] = useState(MASS_GALLERY_DIR);
  const [items, setItems] = useState<GalleryItem[]>([]);
  const [loading, setLoading] = useState(false);
  const [selected, setSelected] = useState<Set<string>>(new Set());
  const [preview, setPreview] = useState<Preview | null>(null);
  const [reloads, setReloads] = useState(0);

  useEffect(() => {
    let live = true;
    if (!root) return;
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setLoading(true);
    listImages({ rootPath: root, tab: 'gallery', selectedCategory: category })
      .then((list) => live && setItems(list))
      .catch((e) => {
        console.error('[MassGalleryPanel] loadImages failed:', e);
        message.error('加载图库失败');
      })
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, [root, category, props.refreshKey, reloads]);

  const reload = () => setReloads((n) => n + 1);
  const folderOf = (r: GalleryItem) => `gallery/${r.category || category}`;

  async function showPreview(r: GalleryItem) {
    let url = r.url;
    if (!url && r.getUrl) url = await r.getUrl().catch(() => '');
    setPreview({ type: r.mediaType ?? 'image', url, title: r.name });
  }

  async function moveOne(r: GalleryItem, target: string) {
    const bytes = await readFile(root, folderOf(r), r.name);
    await saveFile(root, `gallery/${target}`, r.name, bytes);
    await deleteFile(root, folderOf(r), r.name).catch(() => undefined);
  }

  async function move(r: GalleryItem, target: string) {
    try {
      await moveOne(r, target);
      message.success(`已转移到 ${labelOf(target)}`);
      reload();
    } catch (e) {
      message.error(`转移失败：${(e as Error)?.message ?? e}`);
    }
  }

  async function moveBatch(records: GalleryItem[], target: string) {
    let moved = 0;
    for (const r of records) {
      try {
        await moveOne(r, target);
        moved++;
      } catch {
        console.warn('转移失败: ' + r.name);
      }
    }
    message.success(`已完成转移 ${moved}/${records.length} 到 ${labelOf(target)}`);
    reload();
  }

  function remove(r: GalleryItem) {
    const isSet = r.setKind === 'video_set';
    modal.confirm({
      title: isSet ? '删除整套视频套装' : '删除文件',
      content: isSet
        ? `确定删除 ${r.name}？将逐个删除套装中的所有文件，并最后删除套装索引。此操作不可恢复`
        : `确定删除 ${r.name}？此操作不可恢复`,
      okText: '删除',
      okButtonProps: { danger: true },
      cancelText: '取消',
      onOk: async () => {
        try {
          if (isSet) {
            const { deleted, failed } = await deleteVideoSetFiles(root, r);
            message.success(
              `已删除视频套装（删除 ${deleted} 个文件${failed > 0 ? `，跳过/失败 ${failed} 个占位` : ''}）`,
            );
          } else {
            await deleteFile(root, folderOf(r), r.name);
            message.success('已删除');
          }
          setSelected((s) => {
            const next = new Set(s);
            next.delete(r.id);
            return next;
          });
          props.onDeleted?.();
          reload();
        } catch (e) {
          message.error(`删除失败：${(e as Error)?.message ?? e}`);
        }
      },
    });
  }

  const shown = root ? items : [];
  const selectedRecords = shown.filter((i) => selected.has(i.id));
  const menuFor = (r: GalleryItem) =>
    buildGalleryContextMenu(r, {
      rootPath: root,
      selectedImages: selectedRecords,
      onPreview: (x) => void showPreview(x),
      onSendToReference: props.onSendToReference,
      onSendToBrandRef: props.onSendToBrandRef ? (url) => props.onSendToBrandRef!(url) : undefined,
      onSendToVideoEditor: props.onSendToVideoEditor,
      onLoadVideoSet: props.onLoadVideoSet,
      onSendToGallery: (x, target) => void move(x, target),
      onSendToGalleryBatch: (xs, target) => void moveBatch(xs, target),
      sourceGalleryDir: category,
      onDelete: (_e, x) => remove(x),
    });

  return (
    <div data-testid="mass-gallery-panel" style={{ background: '#fff', borderRadius: 8, padding: 8 }}>
      <div
        style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between', marginBottom: 8 }}
      >
        <strong>半成品库（默认 MASS：分镜图 / 视频片段 / 口播 / BGM）</strong>
        <Select
          size="small"
          style={{ width: 160 }}
          value={category}
          options={categoryOptions}
          onChange={(v) => {
            setCategory(v);
            setSelected(new Set());
          }}
        />
      </div>
      {loading && shown.length === 0 ? (
        <Spin />
      ) : shown.length === 0 ? (
        <div style={{ color: '#999', padding: 16, textAlign: 'center' }}>暂无文件</div>
      ) : (
        <GalleryGrid
          images={shown}
          selectedIds={selected}
          loading={loading}
          height={360}
          onToggleSelect={(_e, r) =>
            setSelected((s) => {
              const next = new Set(s);
              if (next.has(r.id)) next.delete(r.id);
              else next.add(r.id);
              return next;
            })
          }
          onDelete={(_e: MouseEvent, r) => remove(r)}
          getContextMenuItems={menuFor}
          onPreview={(r) => void showPreview(r)}
          onShowMetadata={() => undefined}
        />
      )}
      <Modal
        open={!!preview}
        width="80%"
        title={preview?.title}
        footer={null}
        onCancel={() => setPreview(null)}
      >
        {preview?.type === 'video' ? (
          <video src={preview.url} controls autoPlay style={{ width: '100%' }} />
        ) : preview?.type === 'audio' ? (
          <audio src={preview.url} controls autoPlay style={{ width: '100%' }} />
        ) : preview ? (
          <img src={preview.url} alt={preview.title} style={{ maxWidth: '100%' }} />
        ) : null}
      </Modal>
    </div>
  );
}

export default MassGalleryPanel;
