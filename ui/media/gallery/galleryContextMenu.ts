// The context menu of one gallery record: its entries in a fixed order, shown and enabled by the record's
// kind and by the callbacks the page supports (a page passes only what it can do).
import { createElement, type MouseEvent as ReactMouseEvent, type ReactNode } from 'react';
import { GALLERY_DIRS, GALLERY_DIR_LABELS } from '@core/shop/featureRegistry';
import type { GalleryItem } from '../fileSystem/listImages';
import { MATERIAL_CATEGORIES, WORK_CATEGORIES } from '../fileSystem/listImages';
import { openRecordFolder } from './galleryActions';
import { showToast } from '@core/tasks/taskToast';

/** The works categories a record can be sent to (the works folder "详情页套图" is not offered). */
export const WORK_TARGETS: readonly string[] = WORK_CATEGORIES.filter((c) => c !== '详情页套图');

export interface ResolutionSize {
  w: number;
  h: number;
}

export interface ResolutionPreset {
  ratio: string;
  hint: string;
  sizes: ResolutionSize[];
}

export type MenuClick = (info: { domEvent: ReactMouseEvent | KeyboardEvent | Event }) => void;

export type GalleryMenuEntry =
  | {
      key: string;
      label: ReactNode;
      icon?: ReactNode;
      disabled?: boolean;
      danger?: boolean;
      onClick?: MenuClick;
      children?: GalleryMenuEntry[];
    }
  | { type: 'divider'; key: string };

export interface GalleryContextMenuOptions {
  rootPath?: string;
  /** The selected records when more than one is selected. */
  selectedImages?: GalleryItem[];
  materialSubdirs?: string[];
  workSubdirs?: string[];
  onPreview?: (record: GalleryItem) => void;
  onSendToMaterial?: (record: GalleryItem, target: string) => void;
  onSendToWork?: (record: GalleryItem, target: string) => void;
  onSendToGallery?: (record: GalleryItem, galleryDir: string) => void;
  onSendToGalleryBatch?: (records: GalleryItem[], galleryDir: string) => void;
  sourceGalleryDir?: string;
  onSendToReference?: (url: string) => void;
  activeSendToReference?: boolean;
  onSendToBrandRef?: (url: string, record: GalleryItem) => void;
  activeSendToBrandRef?: boolean;
  /** The preset rows of the resolution conversion (given by the tool that converts). */
  resolutionPresets?: readonly ResolutionPreset[];
  onConvertResolution?: (record: GalleryItem, size: ResolutionSize, keepShortEdge: boolean) => void;
  onConvertResolutionCustom?: (record: GalleryItem) => void;
  keepShortEdge?: boolean;
  onToggleKeepShortEdge?: (next: boolean) => void;
  onEditImage?: (url: string, path: string) => void;
  canInpaint?: boolean;
  onInpaint?: (url: string, path: string) => void;
  inpaintCostLabel?: string;
  canWhiteBg?: boolean;
  onWhiteBg?: (record: GalleryItem) => void;
  onWhiteBgBatch?: (records: GalleryItem[]) => void;
  isSilent?: boolean;
  onToggleSilent?: (next: boolean) => void;
  whiteBgCostLabel?: string;
  whiteBgBatchCostLabel?: string;
  onSendToPostProcess?: (url: string) => void;
  onLoadToDetailEditor?: (record: GalleryItem) => void;
  onLoadVideoSet?: (record: GalleryItem) => void;
  onEditPrompt?: (record: GalleryItem) => void;
  onDelete?: (event: unknown, record: GalleryItem) => void;
  onSendToVideoEditor?: (record: GalleryItem) => void;
}

/** The address a menu action hands on: the record's `url`, else its getter's, else empty. */
export async function recordUrl(record: GalleryItem): Promise<string> {
  if (record.url) return record.url;
  try {
    return (await record.getUrl?.()) ?? '';
  } catch {
    return '';
  }
}

let dividers = 0;
const divider = (): GalleryMenuEntry => ({ type: 'divider', key: `divider-${++dividers}` });

/** Sub-folder paths ("模特/春季/上新") as a tree under each category. */
interface FolderNode {
  name: string;
  path: string;
  children: Map<string, FolderNode>;
}

function folderTree(subdirs: readonly string[] | undefined): Map<string, FolderNode> {
  const top = new Map<string, FolderNode>();
  for (const raw of subdirs ?? []) {
    const parts = String(raw).replace(/\\/g, '/').split('/').filter(Boolean);
    let level = top;
    let path = '';
    for (const part of parts) {
      path = path ? `${path}/${part}` : part;
      let node = level.get(part);
      if (!node) level.set(part, (node = { name: part, path, children: new Map() }));
      level = node.children;
    }
  }
  return top;
}

const byName = (a: FolderNode, b: FolderNode) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);

/** A category or sub-folder entry: plain without sub-folders (or at the third level), else a sub-menu. */
function targetEntry(node: FolderNode, depth: number, send: (target: string) => void): GalleryMenuEntry {
  const key = `cat-${node.path}`;
  if (node.children.size === 0 || depth >= 3)
    return { key, label: node.name, onClick: () => send(node.path) };
  return {
    key,
    label: node.name,
    children: [
      { key: `${key}-root`, label: `${node.name}（根）`, onClick: () => send(node.path) },
      divider(),
      ...[...node.children.values()].sort(byName).map((child) => targetEntry(child, depth + 1, send)),
    ],
  };
}

function targetsMenu(
  categories: readonly string[],
  subdirs: readonly string[] | undefined,
  send: (target: string) => void,
) {
  const tree = folderTree(subdirs);
  return categories.map((category) =>
    targetEntry(tree.get(category) ?? { name: category, path: category, children: new Map() }, 1, send),
  );
}

const withUrl = (record: GalleryItem, use: (url: string) => void) => () => {
  void recordUrl(record).then((url) => {
    if (url) use(url);
  });
};

const pathOrUrl = (record: GalleryItem, url: string) => record.originalFilePath || url;

/** The context-menu entries of a record, in their fixed order. */
export function buildGalleryContextMenu(
  record: GalleryItem,
  o: GalleryContextMenuOptions,
): GalleryMenuEntry[] {
  const selected = o.selectedImages && o.selectedImages.length > 1 ? o.selectedImages : null;
  const audio = record.mediaType === 'audio';
  const out: GalleryMenuEntry[] = [];

  out.push({ key: 'view', label: '查看大图', onClick: () => o.onPreview?.(record) });
  if (o.rootPath) {
    const root = o.rootPath;
    out.push({
      key: 'open-file-location',
      label: '打开文件位置',
      onClick: () =>
        void openRecordFolder(root, record).catch((e) =>
          showToast('warning', (e as Error)?.message || '打开文件位置失败'),
        ),
    });
  }
  if ((record.mediaType === 'video' || audio) && o.onSendToVideoEditor) {
    out.push({
      key: 'send-to-video-editor',
      label: audio ? '添加为口播音频' : '添加到编辑区',
      onClick: () => o.onSendToVideoEditor?.(record),
    });
    out.push(divider());
  }
  out.push(divider());
  out.push({
    key: 'send-material',
    label: '存入素材库',
    children: targetsMenu(MATERIAL_CATEGORIES, o.materialSubdirs, (t) => o.onSendToMaterial?.(record, t)),
  });
  out.push({
    key: 'send-work',
    label: '存入作品库',
    children: targetsMenu(WORK_TARGETS, o.workSubdirs, (t) => o.onSendToWork?.(record, t)),
  });
  const galleryTargets = GALLERY_DIRS.filter((id) => id !== o.sourceGalleryDir);
  if (o.onSendToGallery && galleryTargets.length > 0) {
    out.push({
      key: 'send-to-gallery',
      label: '发送到其他功能图目录' + (selected ? ` (${selected.length}张)` : ''),
      children: galleryTargets.map((id) => ({
        key: `gallery-${id}`,
        label: GALLERY_DIR_LABELS[id] ?? id,
        onClick: () =>
          selected && o.onSendToGalleryBatch
            ? o.onSendToGalleryBatch(selected, id)
            : o.onSendToGallery?.(record, id),
      })),
    });
  }
  out.push(divider());

  const tools: GalleryMenuEntry[] = [];
  tools.push({
    key: 'send-reference',
    label: '添加商品图',
    disabled: !(o.activeSendToReference ?? !!o.onSendToReference),
    onClick: withUrl(record, (url) => o.onSendToReference?.(url)),
  });
  tools.push({
    key: 'send-brand-ref',
    label: '发送到参考图2',
    disabled: !(o.activeSendToBrandRef ?? !!o.onSendToBrandRef),
    onClick: () => void recordUrl(record).then((url) => o.onSendToBrandRef?.(url, record)),
  });
  if (o.onConvertResolution || o.onConvertResolutionCustom) {
    const keep = o.keepShortEdge ?? true;
    tools.push({
      key: 'convert-resolution',
      label: '转换分辨率',
      children: [
        ...(o.resolutionPresets ?? []).map((preset) => ({
          key: `res-${preset.ratio}`,
          label: `${preset.ratio}  ${preset.hint}`,
          children: preset.sizes.map((size) => ({
            key: `res-${preset.ratio}-${size.w}x${size.h}`,
            label: `${size.w}×${size.h}`,
            onClick: () => o.onConvertResolution?.(record, size, keep),
          })),
        })),
        divider(),
        {
          key: 'convert-resolution-custom',
          label: '自定义…',
          onClick: () => o.onConvertResolutionCustom?.(record),
        },
        divider(),
        {
          key: 'toggle-keep-short-edge',
          label: keep ? '☑ 保最短边' : '☐ 保最短边',
          onClick: () => o.onToggleKeepShortEdge?.(!keep),
        },
      ],
    });
    tools.push(divider());
  }
  tools.push({
    key: 'edit-image',
    label: '编辑图片',
    disabled: !o.onEditImage,
    onClick: withUrl(record, (url) => o.onEditImage?.(url, pathOrUrl(record, url))),
  });
  tools.push({
    key: 'send-inpaint',
    label: `局部重绘（${o.inpaintCostLabel || '? 翎币'}）`,
    disabled: !o.canInpaint,
    onClick: withUrl(record, (url) => o.onInpaint?.(url, pathOrUrl(record, url))),
  });
  const cost = o.whiteBgCostLabel || '? 翎币';
  tools.push({
    key: 'whitebg-group',
    label: selected
      ? `生成白底图 (${selected.length}张 · ${o.whiteBgBatchCostLabel || o.whiteBgCostLabel || '? 翎币'})`
      : `生成白底图（${cost}）`,
    disabled: !o.canWhiteBg,
    children: [
      {
        key: 'send-whitebg-normal',
        label: o.isSilent ? `生成白底图（静默模式）（${cost}）` : `生成白底图（${cost}）`,
        onClick: () => (selected && o.onWhiteBgBatch ? o.onWhiteBgBatch(selected) : o.onWhiteBg?.(record)),
      },
      divider(),
      {
        key: 'toggle-silent',
        label: o.isSilent ? '☑ 静默模式' : '☐ 静默模式',
        onClick: () => o.onToggleSilent?.(!o.isSilent),
      },
    ],
  });
  tools.push({
    key: 'send-postprocess',
    label: '发送到后期处理',
    disabled: !o.onSendToPostProcess,
    onClick: withUrl(record, (url) => o.onSendToPostProcess?.(url)),
  });
  const audioHidden = new Set([
    'send-reference',
    'send-brand-ref',
    'edit-image',
    'send-inpaint',
    'whitebg-group',
    'send-postprocess',
  ]);
  out.push(...(audio ? tools.filter((e) => !('key' in e) || !audioHidden.has(e.key)) : tools));
  out.push(divider());

  // A detail set or a video set loads back into the page that made it, where that page is open.
  const load =
    record.setKind === 'detail_set'
      ? { key: 'load-to-editor', label: '加载到编辑区', to: o.onLoadToDetailEditor }
      : record.setKind === 'video_set'
        ? { key: 'load-video-set', label: '加载视频套装到编辑区', to: o.onLoadVideoSet }
        : null;
  if (load?.to) {
    const to = load.to;
    out.push({ key: load.key, label: load.label, onClick: () => to(record) });
    out.push(divider());
  }
  if (o.onEditPrompt)
    out.push({ key: 'edit-prompt', label: '编辑提示词', onClick: () => o.onEditPrompt?.(record) });
  out.push({
    key: 'delete',
    label: createElement('span', null, '删除'),
    danger: true,
    onClick: (info) => o.onDelete?.(info.domEvent, record),
  });
  return out;
}
