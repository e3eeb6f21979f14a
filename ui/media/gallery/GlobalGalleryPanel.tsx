// The file browser of the shop folder that production pages embed and the gallery, works and materials
// pages show full-size: one tab at a time (功能图, 素材库, 作品库, 其它), listed through `listImages`, with
// selection, search, folders, drag-and-drop moves, imports and the per-record actions of the context menu.
import {
  createElement,
  useCallback,
  useEffect,
  useMemo,
  useRef,
  useState,
  type ComponentType,
  type MouseEvent,
} from 'react';
import { App, Button, Input, Modal, Select, Space, Tabs, Tooltip } from 'antd';
import { useNavigate } from 'react-router-dom';
import { useCostEstimate } from '@core/catalogue/costEstimator';
import { getAvailableTaskTypes } from '@core/service/api/admin';
import { useStore } from '@core/session/store';
import { localStore } from '@core/session/storage';
import {
  FEATURE_REGISTRY,
  GALLERY_DIR_LABELS,
  TOOL_GALLERY_FOLDERS,
  galleryFolderLabel,
} from '@core/shop/featureRegistry';
import {
  createDirectory,
  deleteDirectoryRecursive,
  listSubdirs,
  readFile,
  renameDirectory,
  saveFile,
  saveMaterial,
} from '@core/shop/projectFs';
import { showToast } from '@core/tasks/taskToast';
import { downloadFile } from '../fileSystem/download';
import { extensionOfBytes, mimeOfBytes } from '../fileSystem/formats';
import { openGalleryFileLocation } from '../fileSystem/fileLocation';
import {
  ALL_CATEGORIES,
  MATERIAL_CATEGORIES,
  VIDEO_SETS_CATEGORY,
  isMarkdownName,
  isTextDocumentName,
  type GalleryItem,
} from '../fileSystem/listImages';
import { readPngMetadata } from '../fileSystem/pngText';
import { saveToMaterial, saveToWork } from '../fileSystem/saveImage';
import {
  deleteImageSet,
  deleteRecordFile,
  deleteVideoSet,
  fileOfRecord,
  folderCardCategory,
  moveMessages,
  moveToFolder,
  sendToGalleryFolder,
  setDeleteMessage,
  setPageRoute,
  type DeleteResult,
} from './galleryActions';
import {
  buildGalleryContextMenu,
  recordUrl,
  WORK_TARGETS,
  type GalleryMenuEntry,
  type ResolutionSize,
} from './galleryContextMenu';
import { GalleryGrid } from './GalleryGrid';
import { MetadataModal } from './MetadataModal';
import {
  EditPromptDialog,
  folderNameError,
  NameDialog,
  PathManagerDialog,
  PreviewDialog,
  UrlImportDialog,
  type EditPromptState,
  type PreviewState,
} from './panelDialogs';
import {
  galleryInpaintSlot,
  galleryResolutionSlot,
  galleryWhiteBgSlot,
  type CropBox,
  type GalleryInpaintDialogProps,
  type GalleryResolutionTools,
  type GalleryWhiteBgDialogProps,
} from './toolSlots';
import { useGalleryImages } from './useGalleryImages';
import { EDIT_METADATA_KEY, EDIT_PROMPT_KEY } from '../pages/drawingHandOvers';

export const EXTRA_PATHS_KEY = 'amq_extra_gallery_paths';
export const SILENT_MODE_KEY = 'amq_whitebg_silent_mode';
export { EDIT_METADATA_KEY, EDIT_PROMPT_KEY };

export type PanelTab = 'gallery' | 'materials' | 'works' | 'other';

export interface GalleryPanelProps {
  rootPath?: string;
  activeTab?: PanelTab;
  lockedTab?: PanelTab;
  currentFunctionDir?: string;
  defaultCategory?: string;
  height?: number | string;
  enableVideoSetVirtualCategory?: boolean;
  onSendToReference?: (url: string) => void;
  onSendToBrandRef?: (url: string) => void;
  onSendToBrandRefBatch?: (urls: string[]) => void;
  onSendToPostProcess?: (url: string) => void;
  onSendToVideoEditor?: (record: GalleryItem) => void;
  onEditImage?: (url: string, path: string) => void;
  onLoadVideoSet?: (record: GalleryItem) => void;
}

const WORKS_OPTIONS = [...WORK_TARGETS, ALL_CATEGORIES];

function readExtraPaths(): string[] {
  const v = localStore.getJson(EXTRA_PATHS_KEY);
  return Array.isArray(v) ? v.filter((p): p is string => typeof p === 'string') : [];
}

const readSilent = () => localStore.get(SILENT_MODE_KEY) === 'true';
const joinPath = (...parts: Array<string | undefined>) =>
  parts
    .map((p) => String(p ?? '').replace(/^\/+|\/+$/g, ''))
    .filter(Boolean)
    .join('/');
const startCategory = (tab: PanelTab, props: GalleryPanelProps) =>
  props.defaultCategory ?? (tab === 'gallery' ? props.currentFunctionDir || ALL_CATEGORIES : ALL_CATEGORIES);
const errorText = (e: unknown) => (e instanceof Error ? e.message : String(e ?? ''));

/** A tool of a higher room, loaded once its slot is filled. */
function useSlotTool<T>(slot: { get(): (() => Promise<T>) | undefined }): T | null {
  const [tool, setTool] = useState<T | null>(null);
  useEffect(() => {
    const load = slot.get();
    if (!load) return;
    let live = true;
    load()
      .then((t) => live && setTool(() => t))
      .catch((e) => console.warn('[Gallery] 工具加载失败:', e));
    return () => {
      live = false;
    };
  }, [slot]);
  return tool;
}

export function GlobalGalleryPanel(props: GalleryPanelProps) {
  const storeRoot = useStore((s) => s.currentProject?.rootPath ?? '');
  const drawingModel = useStore((s) => s.selectedDrawingModel);
  const rootPath = props.rootPath ?? storeRoot;
  const navigate = useNavigate();
  const { modal } = App.useApp();
  const confirm = (config: Parameters<typeof Modal.confirm>[0]) =>
    typeof modal?.confirm === 'function' ? modal.confirm(config) : Modal.confirm(config);

  const firstTab = props.lockedTab ?? props.activeTab ?? 'gallery';
  const [tab, setTab] = useState<PanelTab>(firstTab);
  const [category, setCategory] = useState(() => startCategory(firstTab, props));
  const [subPaths, setSubPaths] = useState<Record<string, string>>({});
  const [selectedIds, setSelectedIds] = useState<Set<string>>(new Set());
  const [search, setSearch] = useState('');
  const [extraPaths, setExtraPaths] = useState<string[]>(readExtraPaths);
  const [materialSubdirs, setMaterialSubdirs] = useState<string[]>([]);
  const [workSubdirs, setWorkSubdirs] = useState<string[]>([]);
  const [features, setFeatures] = useState({ inpaint: true, whiteBg: true });
  const [silent, setSilent] = useState(readSilent);
  const [keepShortEdge, setKeepShortEdge] = useState(true);

  const [preview, setPreview] = useState<PreviewState | null>(null);
  const [metadataOf, setMetadataOf] = useState<GalleryItem | null>(null);
  const [nameDialog, setNameDialog] = useState<
    null | { mode: 'create'; parent: string; root: string } | { mode: 'rename'; folder: GalleryItem }
  >(null);
  const [deleteFolder, setDeleteFolder] = useState<GalleryItem | null>(null);
  const [pathsOpen, setPathsOpen] = useState(false);
  const [urlImportOpen, setUrlImportOpen] = useState(false);
  const [editPrompt, setEditPrompt] = useState<(EditPromptState & { record: GalleryItem }) | null>(null);
  const [inpaint, setInpaint] = useState<{ url: string; path: string } | null>(null);
  const [whiteBg, setWhiteBg] = useState<{ image?: GalleryItem; batch?: GalleryItem[] } | null>(null);
  const [customResolution, setCustomResolution] = useState<GalleryItem | null>(null);
  const [refresh, setRefresh] = useState(0);
  const bump = useCallback(() => setRefresh((n) => n + 1), []);
  const fileInput = useRef<HTMLInputElement | null>(null);

  const InpaintDialog = useSlotTool<ComponentType<GalleryInpaintDialogProps>>(galleryInpaintSlot);
  const WhiteBgDialog = useSlotTool<ComponentType<GalleryWhiteBgDialogProps>>(galleryWhiteBgSlot);
  const resolution = useSlotTool<GalleryResolutionTools>(galleryResolutionSlot);

  const { images, loading, loadImages } = useGalleryImages({
    rootPath,
    currentTab: tab,
    selectedCategory: category,
    extraPaths,
    subPaths,
  });
  const firstLoad = useRef(true);
  useEffect(() => {
    if (firstLoad.current) {
      firstLoad.current = false;
      return;
    }
    void loadImages();
  }, [refresh, loadImages]);

  // The sub-folders offered by the materials and works sub-menus.
  useEffect(() => {
    if (!rootPath) return;
    let live = true;
    Promise.all([listSubdirs(rootPath, 'materials'), listSubdirs(rootPath, 'works')])
      .then(([m, w]) => {
        if (!live) return;
        setMaterialSubdirs(m);
        setWorkSubdirs(w);
      })
      .catch((e) => console.warn('[Gallery] 扫描子目录失败:', e));
    return () => {
      live = false;
    };
  }, [rootPath, refresh]);

  useEffect(() => {
    let live = true;
    getAvailableTaskTypes()
      .then((reply) => {
        const available = reply?.available ?? {};
        if (live)
          setFeatures({
            inpaint: available.inpaint !== false,
            whiteBg: available.white_background !== false,
          });
      })
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [rootPath]);

  const costOptions = { drawingModelId: drawingModel, count: 1, width: 1024, height: 1024, resolution: '1k' };
  const inpaintCost = useCostEstimate('inpaint', costOptions).total;
  const whiteBgCost = useCostEstimate('white_background', costOptions).total;
  const label = (points: number) => (points > 0 ? `${points} 翎币` : '? 翎币');

  const filtered = useMemo(() => {
    const q = search.trim().toLowerCase();
    if (!q) return images;
    return images.filter(
      (r) => r.name.toLowerCase().includes(q) || String(r.category).toLowerCase().includes(q),
    );
  }, [images, search]);
  const selected = useMemo(() => images.filter((r) => selectedIds.has(r.id)), [images, selectedIds]);

  // ---------- navigation ----------

  const changeTab = (next: string) => {
    if (props.lockedTab) return;
    const t = next as PanelTab;
    setTab(t);
    setSelectedIds(new Set());
    setSubPaths({});
    setCategory(startCategory(t, props));
  };
  const enterFolder = (name: string, folderCategory: string) => {
    const target =
      category === ALL_CATEGORIES && tab !== 'other'
        ? folderCategory
        : tab === 'other'
          ? folderCategory
          : category;
    if (target !== category) setCategory(target);
    setSubPaths((prev) => ({ ...prev, [target]: joinPath(prev[target], name) }));
  };
  const goUp = () =>
    setSubPaths((prev) => {
      const parts = (prev[category] ?? '').split('/').filter(Boolean);
      parts.pop();
      return { ...prev, [category]: parts.join('/') };
    });

  const categoryOptions = useMemo(() => {
    if (tab === 'gallery') {
      const out = [{ label: '全部功能图', value: ALL_CATEGORIES }];
      if (props.enableVideoSetVirtualCategory) out.push({ label: '视频套装', value: VIDEO_SETS_CATEGORY });
      for (const f of FEATURE_REGISTRY) out.push({ label: f.label, value: f.galleryDir });
      // The simple tools' folders, outside the registry, are listed under their tools' names.
      for (const f of TOOL_GALLERY_FOLDERS) out.push({ label: f.label, value: f.galleryDir });
      // A folder a page names that neither table holds is offered as well.
      const given = props.currentFunctionDir;
      if (given && !out.some((o) => o.value === given))
        out.push({ label: galleryFolderLabel(given), value: given });
      return out;
    }
    if (tab === 'materials')
      return [...MATERIAL_CATEGORIES, ALL_CATEGORIES].map((c) => ({ label: c, value: c }));
    return WORKS_OPTIONS.map((c) => ({ label: c, value: c }));
  }, [tab, props.enableVideoSetVirtualCategory, props.currentFunctionDir]);

  // ---------- selection ----------

  const toggle = (_e: unknown, record: GalleryItem) =>
    setSelectedIds((prev) => {
      const next = new Set(prev);
      if (next.has(record.id)) next.delete(record.id);
      else next.add(record.id);
      return next;
    });
  const selectAll = () => setSelectedIds(new Set(filtered.map((r) => r.id)));
  const invert = () =>
    setSelectedIds((prev) => {
      const next = new Set(prev);
      for (const r of filtered) {
        if (next.has(r.id)) next.delete(r.id);
        else next.add(r.id);
      }
      return next;
    });

  // ---------- actions ----------

  const showPreview = async (record: GalleryItem) => {
    if (isTextDocumentName(record.name)) {
      try {
        const file = fileOfRecord(record);
        const bytes = await readFile(
          record.tab === 'other' ? record.category : rootPath,
          record.tab === 'other' ? (record.subPath ?? '') : file.category,
          file.name,
        );
        const text = new TextDecoder().decode(bytes);
        setPreview(
          isMarkdownName(record.name) ? { name: record.name, markdown: text } : { name: record.name, text },
        );
      } catch (e) {
        console.warn('[gallery] .md 读取失败:', e);
        showToast('error', '文档读取失败');
      }
      return;
    }
    setPreview({ name: record.name, url: await recordUrl(record), mediaType: record.mediaType });
  };

  const removeFromSelection = (record: GalleryItem) =>
    setSelectedIds((prev) => {
      const next = new Set(prev);
      next.delete(record.id);
      return next;
    });

  const deleteOne = (record: GalleryItem) => {
    const video = record.setKind === 'video_set';
    const set = record.setKind === 'detail_set';
    confirm({
      title: video ? '确认删除整套视频套装？' : set ? '确认删除整套详情页套图？' : '确认删除？',
      content: (
        <div style={{ whiteSpace: 'pre-wrap' }}>
          {record.name}
          {video && '\n将逐个删除套装中的所有文件，并最后删除套装索引。此操作不可恢复。'}
          {set && '\n将逐个删除套图中的所有图片，并最后删除 _set_ 索引。此操作不可恢复。'}
        </div>
      ),
      okText: '删除',
      okButtonProps: { danger: true },
      cancelText: '取消',
      onOk: async () => {
        console.log('[Gallery] 删除:', record.path, record.name, record.category, record.setGroupId ?? '');
        if (video || set) {
          const r = await (video ? deleteVideoSet(rootPath, record) : deleteImageSet(rootPath, record));
          showToast(r.deleted > 0 ? 'success' : 'warning', setDeleteMessage(video ? 'video' : 'image', r));
        } else {
          try {
            await deleteRecordFile(rootPath, record);
            showToast('success', '已删除');
          } catch (e) {
            console.warn('[Gallery] 删除文件失败:', e);
            showToast('error', '删除失败: ' + errorText(e));
          }
        }
        removeFromSelection(record);
        bump();
      },
    });
  };

  const deleteSelection = () => {
    if (selected.length === 0) return showToast('warning', '请先选择要删除的图片');
    confirm({
      title: `确认删除 ${selected.length} 张图片？`,
      content: '删除后无法恢复，是否继续？',
      okText: '删除',
      okButtonProps: { danger: true },
      cancelText: '取消',
      onOk: async () => {
        let deleted = 0;
        let failed = 0;
        for (const record of selected) {
          if (record.setKind) {
            const r: DeleteResult = await (record.setKind === 'video_set'
              ? deleteVideoSet(rootPath, record)
              : deleteImageSet(rootPath, record));
            if (r.deleted > 0) deleted++;
            else failed++;
            continue;
          }
          try {
            await deleteRecordFile(rootPath, record);
            deleted++;
          } catch (e) {
            console.warn('删除失败: ' + record.name, e);
            failed++;
          }
        }
        showToast(
          failed > 0 ? 'warning' : 'success',
          `已删除 ${deleted} 张图片${failed > 0 ? `，${failed} 个删除失败` : ''}`,
        );
        setSelectedIds(new Set());
        bump();
      },
    });
  };

  const openSelectedLocation = async () => {
    if (selected.length !== 1)
      return showToast('warning', selectedIds.size === 0 ? '请选择一张图片' : '未找到选中图片');
    try {
      await openGalleryFileLocation(rootPath, selected[0]);
    } catch (e) {
      showToast('warning', errorText(e) || '打开文件位置失败');
    }
  };

  const sendTo = async (record: GalleryItem, target: string, kind: 'material' | 'work') => {
    const url = await recordUrl(record);
    if (!url) return showToast('warning', '图片地址为空');
    const [first, ...rest] = target.split('/');
    try {
      if (kind === 'material') await saveToMaterial(rootPath, url, first, rest.join('/') || undefined);
      else await saveToWork(rootPath, url, first, rest.join('/') || undefined);
      showToast('success', (kind === 'material' ? '已发送到素材库 - ' : '已发送到作品库 - ') + target);
      bump();
    } catch (e) {
      showToast('error', '发送失败: ' + errorText(e));
    }
  };

  const sendToGallery = async (record: GalleryItem, target: string) => {
    try {
      await sendToGalleryFolder(rootPath, record, category, target);
      showToast('success', '已转移到 ' + (GALLERY_DIR_LABELS[target] ?? target));
    } catch (e) {
      showToast('error', '转移失败：' + errorText(e));
    }
    bump();
  };
  const sendToGalleryBatch = async (records: GalleryItem[], target: string) => {
    let done = 0;
    for (const r of records) {
      try {
        await sendToGalleryFolder(rootPath, r, category, target);
        done++;
      } catch (e) {
        console.warn('转移失败: ' + r.name, e);
      }
    }
    showToast('success', `已完成转移 ${done}/${records.length} 到 ${GALLERY_DIR_LABELS[target] ?? target}`);
    setSelectedIds(new Set());
    bump();
  };

  const sendBrandRef = async (url: string, record: GalleryItem) => {
    if (!record.setKind) {
      if (url) props.onSendToBrandRef?.(url);
      return;
    }
    const members = record.getSetImages ? await record.getSetImages() : (record.setImages ?? []);
    const urls = members.map((m) => m.url).filter((u) => !!u);
    if (urls.length === 0) return showToast('warning', '套图内没有可用图片');
    if (props.onSendToBrandRefBatch) props.onSendToBrandRefBatch(urls);
    else for (const u of urls) props.onSendToBrandRef?.(u);
  };

  const pathOfRecord = (record: GalleryItem, given: string, url: string) =>
    record.originalFilePath ||
    (record.path && rootPath ? `${rootPath}/${record.path}`.replace(/\/{2,}/g, '/') : '') ||
    given ||
    url;

  const writeConverted = async (record: GalleryItem, bytes: Uint8Array, size: ResolutionSize) => {
    const folder =
      record.path && record.tab !== 'other'
        ? record.path.split('/').slice(0, -1).join('/')
        : joinPath(tab, record.category);
    if (!folder) throw new Error('无法确定原图所在目录，未保存');
    const base =
      record.name.lastIndexOf('.') > 0 ? record.name.slice(0, record.name.lastIndexOf('.')) : record.name;
    // The copy is PNG: its name says so.
    const name = `${base}_${Math.round(size.w)}x${Math.round(size.h)}${extensionOfBytes(bytes)}`;
    await saveFile(
      record.tab === 'other' ? record.category : rootPath,
      record.tab === 'other' ? (record.subPath ?? '') : folder,
      name,
      bytes,
    );
    showToast('success', `已生成 ${name}（${size.w}×${size.h}）`);
    bump();
  };
  const convertResolution = async (record: GalleryItem, size: ResolutionSize, keep: boolean) => {
    if (!resolution) return;
    const url = await recordUrl(record);
    if (!url) return showToast('warning', '无法读取原图');
    try {
      await writeConverted(record, await resolution.fitToPng(url, size, keep), size);
    } catch (e) {
      console.warn('[convert-resolution] 转换失败:', e);
      showToast('error', errorText(e) || '转换分辨率失败');
    }
  };
  const convertCustom = async (record: GalleryItem, crop: CropBox, target: ResolutionSize) => {
    if (!resolution) return;
    const url = await recordUrl(record);
    if (!url) return showToast('warning', '无法读取原图');
    try {
      await writeConverted(record, await resolution.cropToPng(url, crop, target), target);
    } catch (e) {
      console.warn('[convert-resolution] 转换失败:', e);
      showToast('error', errorText(e) || '转换分辨率失败');
    }
  };

  const loadSet = (record: GalleryItem, extra = '') => {
    if (!record.setGroupId) return console.warn('[Gallery] setGroupId 为空');
    navigate(`${setPageRoute(record.category)}?loadSet=${encodeURIComponent(record.setGroupId)}${extra}`);
  };

  const startEditPrompt = async (record: GalleryItem) => {
    setEditPrompt({ record, name: record.name, loading: true, prompt: '', metadata: {} });
    let metadata: Record<string, unknown> = {};
    try {
      const file = fileOfRecord(record);
      const bytes = await readFile(rootPath, file.category, file.name);
      if (bytes[0] === 137 && bytes[1] === 80) metadata = readPngMetadata(bytes);
    } catch (e) {
      console.warn('[Gallery] 读取元数据失败:', e);
    }
    setEditPrompt((s) =>
      s && s.record === record
        ? { ...s, loading: false, metadata, prompt: String(metadata.prompt ?? '') }
        : s,
    );
  };
  const submitEditPrompt = () => {
    if (!editPrompt || !editPrompt.prompt.trim()) return;
    const { record, metadata, prompt } = editPrompt;
    setEditPrompt(null);
    localStore.set(EDIT_PROMPT_KEY, prompt);
    localStore.setJson(EDIT_METADATA_KEY, {
      model: metadata.model,
      size: metadata.size,
      ref_images: metadata.ref_images,
      aspect_ratio: metadata.aspect_ratio,
      resolution: metadata.resolution,
      taskType: metadata.taskType ?? 'detail_page',
    });
    if (record.setKind === 'detail_set') loadSet(record, '&editFromGallery=1');
    else navigate('/all-power-drawing?editFromGallery=1');
  };

  const toggleSilent = (next: boolean) => {
    setSilent(next);
    localStore.set(SILENT_MODE_KEY, next ? 'true' : 'false');
    showToast('info', next ? '已开启静默模式：白底图不弹出回显界面' : '已关闭静默模式：白底图显示回显界面');
  };

  const openWhiteBg = async (records: GalleryItem[]) => {
    if (!features.whiteBg) return showToast('warning', '白底图生成功能未启用');
    if (records.length === 1) {
      const url = await recordUrl(records[0]);
      if (!url) return showToast('warning', '图片地址为空');
      setWhiteBg({ image: { ...records[0], url } });
      return;
    }
    const withUrls = (
      await Promise.all(records.map(async (r) => ({ ...r, url: await recordUrl(r) })))
    ).filter((r) => r.url);
    if (withUrls.length === 0) return showToast('warning', '未找到选中图片');
    setWhiteBg({ batch: withUrls });
  };

  const menuFor = (record: GalleryItem): GalleryMenuEntry[] =>
    buildGalleryContextMenu(record, {
      rootPath,
      selectedImages: selected.length > 1 ? selected : undefined,
      materialSubdirs,
      workSubdirs,
      onPreview: (r) => void showPreview(r),
      onSendToMaterial: (r, t) => void sendTo(r, t, 'material'),
      onSendToWork: (r, t) => void sendTo(r, t, 'work'),
      ...(tab === 'gallery' && category !== VIDEO_SETS_CATEGORY
        ? {
            onSendToGallery: (r: GalleryItem, t: string) => void sendToGallery(r, t),
            onSendToGalleryBatch: (rs: GalleryItem[], t: string) => void sendToGalleryBatch(rs, t),
            sourceGalleryDir: category,
          }
        : {}),
      onSendToReference: props.onSendToReference,
      onSendToBrandRef:
        props.onSendToBrandRef || props.onSendToBrandRefBatch ? (u, r) => void sendBrandRef(u, r) : undefined,
      ...(resolution
        ? {
            resolutionPresets: resolution.presets,
            onConvertResolution: (r: GalleryItem, s: ResolutionSize, k: boolean) =>
              void convertResolution(r, s, k),
            onConvertResolutionCustom: (r: GalleryItem) => setCustomResolution(r),
          }
        : {}),
      keepShortEdge,
      onToggleKeepShortEdge: setKeepShortEdge,
      onEditImage: props.onEditImage ? (url, path) => props.onEditImage?.(url, path) : undefined,
      canInpaint: features.inpaint && !!InpaintDialog,
      onInpaint: (url, path) => {
        if (!features.inpaint) return showToast('warning', '局部重绘功能未启用，请在任务类型配置中开启');
        setInpaint({ url, path: pathOfRecord(record, path, url) });
      },
      inpaintCostLabel: label(inpaintCost),
      canWhiteBg: features.whiteBg && !!WhiteBgDialog,
      onWhiteBg: (r) => void openWhiteBg([r]),
      onWhiteBgBatch: (rs) => void openWhiteBg(rs),
      isSilent: silent,
      onToggleSilent: toggleSilent,
      whiteBgCostLabel: label(whiteBgCost),
      whiteBgBatchCostLabel:
        selected.length > 1 && whiteBgCost > 0
          ? `${selected.length} 张 × ${whiteBgCost} 翎币 = ${selected.length * whiteBgCost} 翎币`
          : undefined,
      onSendToPostProcess: props.onSendToPostProcess,
      onLoadToDetailEditor: (r) => loadSet(r),
      onLoadVideoSet: props.onLoadVideoSet,
      onEditPrompt: (r) => void startEditPrompt(r),
      onDelete: (_e, r) => deleteOne(r),
      onSendToVideoEditor: props.onSendToVideoEditor,
    });

  // ---------- folders ----------

  const createParent = (): { root: string; parent: string } | null => {
    const sub = subPaths[category] ?? '';
    if (tab === 'other') {
      // Folders of the tab other are made in the first extra folder (at its opened sub-folder).
      const extra = extraPaths[0];
      return extra ? { root: extra, parent: subPaths[extra] || '.' } : null;
    }
    if (!rootPath) return null;
    const fallback = tab === 'materials' ? '主体素材' : tab === 'works' ? '主图' : '';
    const base = category === ALL_CATEGORIES ? joinPath(tab, fallback) : joinPath(tab, category);
    return { root: rootPath, parent: joinPath(base, category === ALL_CATEGORIES ? '' : sub) };
  };

  const submitName = async (name: string): Promise<string | null> => {
    if (!nameDialog) return null;
    if (nameDialog.mode === 'create') {
      const refused = folderNameError(name);
      if (refused) {
        showToast('warning', refused);
        return refused;
      }
      try {
        await createDirectory(nameDialog.root, nameDialog.parent, name.trim());
        showToast('success', `已创建文件夹 "${name.trim()}"`);
        setNameDialog(null);
        bump();
        return null;
      } catch (e) {
        showToast('error', '创建失败: ' + errorText(e));
        return errorText(e);
      }
    }
    const folder = nameDialog.folder;
    const refused =
      folderNameError(name, '请输入新文件夹名') ??
      (name.trim() === folder.name ? '新名称与原名称相同' : null);
    if (refused) {
      showToast('warning', refused);
      return refused;
    }
    const root = folder.tab === 'other' ? folder.category : rootPath;
    if (!root) return '请先选择店铺/项目';
    const parent = folderCardCategory(folder).split('/').slice(0, -1).join('/');
    try {
      await renameDirectory(root, parent, folder.name, name.trim());
      showToast('success', `已将 "${folder.name}" 重命名为 "${name.trim()}"`);
      const opened = joinPath(folder.subPath, folder.name);
      setSubPaths((prev) =>
        prev[folder.category] === opened
          ? { ...prev, [folder.category]: joinPath(folder.subPath, name.trim()) }
          : prev,
      );
      setNameDialog(null);
      bump();
      return null;
    } catch (e) {
      showToast('error', '重命名失败: ' + errorText(e));
      return errorText(e);
    }
  };

  const confirmDeleteFolder = async () => {
    const folder = deleteFolder;
    if (!folder) return;
    const root = folder.tab === 'other' ? folder.category : rootPath;
    if (!root) return showToast('warning', '请先选择店铺/项目');
    try {
      await deleteDirectoryRecursive(root, folderCardCategory(folder));
      showToast('success', `已删除文件夹 "${folder.name}"`);
      const opened = joinPath(folder.subPath, folder.name);
      setSubPaths((prev) => (prev[folder.category] === opened ? { ...prev, [folder.category]: '' } : prev));
      setSelectedIds(new Set());
      setDeleteFolder(null);
      bump();
    } catch (e) {
      showToast('error', '删除失败: ' + errorText(e));
    }
  };

  const dirMenu = (folder: GalleryItem): GalleryMenuEntry[] => [
    { key: 'rename-dir', label: '重命名', onClick: () => setNameDialog({ mode: 'rename', folder }) },
    { type: 'divider', key: 'dir-divider' },
    { key: 'delete-dir', label: '删除文件夹', danger: true, onClick: () => setDeleteFolder(folder) },
  ];

  const dropToFolder = async (dragged: GalleryItem, folder: GalleryItem) => {
    if (!rootPath && folder.tab !== 'other') return;
    const records = selected.length > 1 && selectedIds.has(dragged.id) ? selected : [dragged];
    if (records.length === 0) return showToast('warning', '未选中任何文件');
    const result = await moveToFolder(rootPath, dragged, folder, selected);
    const [first, ...rest] = moveMessages(result, folder.name);
    if (first) showToast(result.failed > 0 ? 'warning' : 'success', first);
    for (const m of rest) showToast('warning', m);
    setSelectedIds(new Set());
    bump();
  };

  // ---------- imports ----------

  const importTarget = (): { category: string } | null => {
    const sub = category === ALL_CATEGORIES ? '' : (subPaths[category] ?? '');
    if (tab === 'materials')
      return { category: joinPath('materials', category === ALL_CATEGORIES ? '主体素材' : category, sub) };
    if (tab === 'works')
      return { category: joinPath('works', category === ALL_CATEGORIES ? '主图' : category, sub) };
    if (tab === 'gallery') {
      const folder =
        category === ALL_CATEGORIES || category === VIDEO_SETS_CATEGORY ? 'quanneng-huitu' : category;
      return { category: joinPath('gallery', folder, category === ALL_CATEGORIES ? '' : sub) };
    }
    return null;
  };
  const importBytes = async (name: string, bytes: Uint8Array, done: string) => {
    const target = importTarget();
    if (!target || !rootPath) return showToast('warning', '请先选择店铺/项目');
    try {
      if (target.category.startsWith('materials/'))
        await saveMaterial(rootPath, target.category.slice('materials/'.length), name, bytes);
      else await saveFile(rootPath, target.category, name, bytes);
      showToast('success', done);
      bump();
    } catch (e) {
      showToast('error', '导入失败: ' + errorText(e));
    }
  };
  const onFilesChosen = async (files: FileList | null) => {
    for (const file of Array.from(files ?? [])) {
      await importBytes(`${Date.now()}_${file.name}`, new Uint8Array(await file.arrayBuffer()), '已导入');
    }
    if (fileInput.current) fileInput.current.value = '';
  };
  const importFromUrl = async (url: string) => {
    setUrlImportOpen(false);
    try {
      const bytes = await downloadFile(url);
      const subtype = mimeOfBytes(bytes).split('/')[1];
      const ext = subtype && subtype !== 'octet-stream' ? subtype : extensionOfBytes(bytes).slice(1);
      await importBytes(`${Date.now()}_import.${ext || 'png'}`, bytes, '已从 URL 导入');
    } catch (e) {
      showToast('error', '导入失败: ' + errorText(e));
    }
  };

  const backgroundMenu = (): GalleryMenuEntry[] => [
    { key: 'import-images', label: '导入图片', onClick: () => fileInput.current?.click() },
    { key: 'import-url', label: '从 URL 导入', onClick: () => setUrlImportOpen(true) },
    { type: 'divider', key: 'bg-divider' },
    {
      key: 'add-folder',
      label: '添加文件夹',
      onClick: () => {
        console.log('[gallery] 添加文件夹 点击');
        const parent = createParent();
        if (!parent) return showToast('warning', '请先选择店铺/项目');
        setNameDialog({ mode: 'create', ...parent });
      },
    },
  ];

  // ---------- view ----------

  const sub = subPaths[category] ?? '';
  const showPath = sub !== '' || (tab === 'gallery' && category !== ALL_CATEGORIES);
  const categoryName =
    tab === 'other'
      ? (category.split(/[\\/]/).filter(Boolean).pop() ?? category)
      : tab === 'gallery'
        ? galleryFolderLabel(category)
        : category;
  const height = typeof props.height === 'number' ? `${props.height}px` : (props.height ?? '60vh');

  return (
    <div
      className="global-gallery-panel"
      data-testid="gallery-panel"
      style={{ height, display: 'flex', flexDirection: 'column', minHeight: 0 }}
    >
      {!props.lockedTab && (
        <Tabs
          size="small"
          activeKey={tab}
          onChange={changeTab}
          items={[
            { key: 'gallery', label: '功能图' },
            { key: 'materials', label: '素材库' },
            { key: 'works', label: '作品库' },
            { key: 'other', label: extraPaths.length > 0 ? `其它 (${extraPaths.length})` : '其它' },
          ]}
        />
      )}
      <div
        style={{
          display: 'flex',
          justifyContent: 'space-between',
          flexWrap: 'wrap',
          gap: 8,
          marginBottom: 8,
        }}
      >
        <Space size={4} wrap>
          <Button size="small" onClick={selectAll}>
            全选
          </Button>
          <Button size="small" onClick={invert}>
            反选
          </Button>
          <Button
            size="small"
            disabled={!features.whiteBg || !WhiteBgDialog || selectedIds.size === 0}
            onClick={() =>
              selectedIds.size === 0
                ? showToast('warning', '请先选择要生成白底图的图片')
                : void openWhiteBg(selected)
            }
          >
            批量白底图 ({selectedIds.size})
          </Button>
          <Button size="small" danger onClick={deleteSelection}>
            删除 ({selectedIds.size})
          </Button>
          <Button size="small" disabled={selectedIds.size !== 1} onClick={() => void openSelectedLocation()}>
            打开位置
          </Button>
        </Space>
        <Space size={4} wrap>
          <Tooltip title={silent ? '静默模式已开启' : '静默模式已关闭'}>
            <Button size="small" type={silent ? 'primary' : 'default'} onClick={() => toggleSilent(!silent)}>
              静默
            </Button>
          </Tooltip>
          <Input
            size="small"
            allowClear
            placeholder="搜索文件名"
            value={search}
            onChange={(e) => setSearch(e.target.value)}
            style={{ width: 160 }}
          />
          {tab !== 'other' && (
            <Select
              size="small"
              data-testid="gallery-category"
              virtual={false}
              style={{ width: 160 }}
              value={category}
              options={categoryOptions}
              onChange={(v) => {
                setCategory(v);
                setSelectedIds(new Set());
              }}
            />
          )}
          {tab === 'other' && (
            <Button size="small" onClick={() => setPathsOpen(true)}>
              路径管理
            </Button>
          )}
        </Space>
      </div>
      {showPath && (
        <div style={{ marginBottom: 6, fontSize: 12, color: '#666' }} data-testid="gallery-path">
          {sub && (
            <Button size="small" type="link" onClick={goUp}>
              上一级
            </Button>
          )}
          {categoryName}
          {sub && ` / ${sub}`}
        </div>
      )}
      <div style={{ flex: 1, minHeight: 0 }}>
        <GalleryGrid
          images={filtered}
          selectedIds={selectedIds}
          loading={loading}
          height="100%"
          onToggleSelect={toggle}
          onDelete={(_e, r) => deleteOne(r)}
          getContextMenuItems={menuFor}
          onPreview={(r) => void showPreview(r)}
          onShowMetadata={(_e: MouseEvent, r) => setMetadataOf(r)}
          onFolderEnter={enterFolder}
          onDropToFolder={(d, f) => void dropToFolder(d, f)}
          getDirMenuItems={dirMenu}
          onBackgroundMenu={backgroundMenu}
        />
      </div>
      <input
        ref={fileInput}
        type="file"
        accept="image/*"
        multiple
        hidden
        onChange={(e) => void onFilesChosen(e.target.files)}
      />

      <PreviewDialog preview={preview} onClose={() => setPreview(null)} />
      <MetadataModal
        visible={!!metadataOf}
        image={metadataOf}
        rootPath={rootPath}
        onCancel={() => setMetadataOf(null)}
      />
      <NameDialog
        open={nameDialog?.mode === 'create'}
        title="创建文件夹"
        okText="创建"
        placeholder="请输入文件夹名"
        onSubmit={submitName}
        onCancel={() => setNameDialog(null)}
      />
      <NameDialog
        open={nameDialog?.mode === 'rename'}
        title="重命名文件夹"
        okText="重命名"
        placeholder="新文件夹名"
        intro={nameDialog?.mode === 'rename' ? `当前: ${nameDialog.folder.name}` : undefined}
        hint="提示：原子的目录改名，里面所有文件 + 套图 manifest 跟随移动，下次渲染时由动态 walk 自动发现新位置。"
        onSubmit={submitName}
        onCancel={() => setNameDialog(null)}
      />
      <Modal
        open={!!deleteFolder}
        title="删除文件夹"
        okText="确认删除"
        okButtonProps={{ danger: true }}
        cancelText="取消"
        onOk={() => void confirmDeleteFolder()}
        onCancel={() => setDeleteFolder(null)}
      >
        <p>确认删除文件夹 "{deleteFolder?.name}" 及其所有内容（含子文件夹、文件、套图 manifest）？</p>
        <p style={{ color: '#ff4d4f' }}>此操作不可撤销！套图 manifest 删除后，对应套图卡片会消失。</p>
      </Modal>
      <PathManagerDialog
        open={pathsOpen}
        paths={extraPaths}
        onClose={() => setPathsOpen(false)}
        onAdd={(p) => {
          if (extraPaths.includes(p)) return showToast('warning', '该路径已存在');
          const next = [...extraPaths, p];
          setExtraPaths(next);
          localStore.setJson(EXTRA_PATHS_KEY, next);
          showToast('success', '已添加路径');
        }}
        onRemove={(p) => {
          const next = extraPaths.filter((x) => x !== p);
          setExtraPaths(next);
          localStore.setJson(EXTRA_PATHS_KEY, next);
        }}
      />
      <UrlImportDialog
        open={urlImportOpen}
        onSubmit={(u) => void importFromUrl(u)}
        onCancel={() => setUrlImportOpen(false)}
      />
      <EditPromptDialog
        state={editPrompt}
        onChange={(prompt) => setEditPrompt((s) => (s ? { ...s, prompt } : s))}
        onSubmit={submitEditPrompt}
        onCancel={() => setEditPrompt(null)}
      />
      {InpaintDialog &&
        inpaint &&
        createElement(InpaintDialog, {
          open: true,
          imageUrl: inpaint.url,
          originalFilePath: inpaint.path,
          rootPath,
          onCancel: () => {
            setInpaint(null);
            bump();
          },
          onSaved: bump,
        })}
      {WhiteBgDialog &&
        whiteBg &&
        createElement(WhiteBgDialog, {
          visible: true,
          image: whiteBg.image,
          batchImages: whiteBg.batch,
          silent,
          rootPath,
          onCancel: () => setWhiteBg(null),
          onSuccess: bump,
        })}
      {resolution && customResolution && (
        <CustomResolution
          record={customResolution}
          tools={resolution}
          onDone={() => setCustomResolution(null)}
          onConvert={convertCustom}
        />
      )}
    </div>
  );
}

function CustomResolution({
  record,
  tools,
  onDone,
  onConvert,
}: {
  record: GalleryItem;
  tools: GalleryResolutionTools;
  onDone: () => void;
  onConvert: (record: GalleryItem, crop: CropBox, target: ResolutionSize) => Promise<void>;
}) {
  const [url, setUrl] = useState('');
  useEffect(() => {
    let live = true;
    void recordUrl(record).then((u) => {
      if (!live) return;
      if (!u) {
        showToast('warning', '无法读取原图');
        onDone();
      } else setUrl(u);
    });
    return () => {
      live = false;
    };
  }, [record, onDone]);
  if (!url) return null;
  return createElement(tools.CustomDialog, {
    open: true,
    imageUrl: url,
    imageName: record.name,
    onCancel: onDone,
    onConfirm: ({ crop, target }: { crop: CropBox; target: ResolutionSize }) => {
      onDone();
      void onConvert(record, crop, target);
    },
  });
}

export default GlobalGalleryPanel;
