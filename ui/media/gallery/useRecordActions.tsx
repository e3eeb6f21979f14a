// The actions on the gallery panel's records: preview, delete (one, a set, the selection), open the
// location, send to materials, works or another gallery folder, reference pictures, resolution copies, sets
// loaded into their page, prompt edits, white background, and the context menu that offers them.
import { localStore } from '@core/session/storage';
import { GALLERY_DIR_LABELS } from '@core/shop/featureRegistry';
import { readFile, saveFile } from '@core/shop/projectFs';
import { showToast } from '@core/tasks/taskToast';
import { extensionOfBytes } from '../fileSystem/formats';
import { openGalleryFileLocation } from '../fileSystem/fileLocation';
import {
  VIDEO_SETS_CATEGORY,
  isMarkdownName,
  isTextDocumentName,
  type GalleryItem,
} from '../fileSystem/listImages';
import { readPngMetadata } from '../fileSystem/pngText';
import { saveToMaterial, saveToWork } from '../fileSystem/worksAndMaterials';
import {
  deleteImageSet,
  deleteRecordFile,
  deleteVideoSet,
  fileOfRecord,
  setDeleteMessage,
  setPageRoute,
  type DeleteResult,
} from './galleryActions';
import { sendToGalleryFolder } from './galleryMoves';
import {
  buildGalleryContextMenu,
  recordUrl,
  type GalleryMenuEntry,
  type ResolutionSize,
} from './galleryContextMenu';
import type { CropBox } from './toolSlots';
import { EDIT_METADATA_KEY, EDIT_PROMPT_KEY } from '../pages/drawingHandOvers';
import { SILENT_MODE_KEY, type GalleryPanelProps, joinPath } from './panelModel';
import type { usePanelState } from './usePanelState';
import type { usePanelData } from './usePanelData';
import { errorMessageText } from '@core/service/errors';
import { resizedCopyName } from '@core/shop/fileNames';

export function useRecordActions(
  props: GalleryPanelProps,
  s: ReturnType<typeof usePanelState> & ReturnType<typeof usePanelData>,
) {
  const {
    rootPath,
    navigate,
    confirm,
    tab,
    category,
    selectedIds,
    setSelectedIds,
    materialSubdirs,
    workSubdirs,
    features,
    silent,
    setSilent,
    keepShortEdge,
    setKeepShortEdge,
    setPreview,
    editPrompt,
    setEditPrompt,
    setInpaint,
    setWhiteBg,
    setCustomResolution,
    bump,
    InpaintDialog,
    WhiteBgDialog,
    resolution,
    inpaintCost,
    whiteBgCost,
    label,
    selected,
  } = s;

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
            showToast('error', '删除失败: ' + errorMessageText(e, '', { other: 'string' }));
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
      showToast('warning', errorMessageText(e, '打开文件位置失败', { other: 'string' }));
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
      showToast('error', '发送失败: ' + errorMessageText(e, '', { other: 'string' }));
    }
  };

  const sendToGallery = async (record: GalleryItem, target: string) => {
    try {
      await sendToGalleryFolder(rootPath, record, category, target);
      showToast('success', '已转移到 ' + (GALLERY_DIR_LABELS[target] ?? target));
    } catch (e) {
      showToast('error', '转移失败：' + errorMessageText(e, '', { other: 'string' }));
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
    // The copy is PNG: its name says so.
    const name = resizedCopyName(record.name, size.w, size.h, extensionOfBytes(bytes));
    await saveFile(
      record.tab === 'other' ? record.category : rootPath,
      record.tab === 'other' ? (record.subPath ?? '') : folder,
      name,
      bytes,
    );
    showToast('success', `已生成 ${name}（${size.w}×${size.h}）`);
    bump();
  };
  /** Converts the record's picture with `produce` and saves the copy beside it, or says why not. */
  const convertWith = async (
    record: GalleryItem,
    target: ResolutionSize,
    produce: (url: string) => Promise<Uint8Array>,
  ) => {
    const url = await recordUrl(record);
    if (!url) return showToast('warning', '无法读取原图');
    try {
      await writeConverted(record, await produce(url), target);
    } catch (e) {
      console.warn('[convert-resolution] 转换失败:', e);
      showToast('error', errorMessageText(e, '转换分辨率失败', { other: 'string' }));
    }
  };
  const convertResolution = async (record: GalleryItem, size: ResolutionSize, keep: boolean) => {
    if (resolution) await convertWith(record, size, (url) => resolution.fitToPng(url, size, keep));
  };
  const convertCustom = async (record: GalleryItem, crop: CropBox, target: ResolutionSize) => {
    if (resolution) await convertWith(record, target, (url) => resolution.cropToPng(url, crop, target));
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

  return {
    showPreview,
    removeFromSelection,
    deleteOne,
    deleteSelection,
    openSelectedLocation,
    sendTo,
    sendToGallery,
    sendToGalleryBatch,
    sendBrandRef,
    pathOfRecord,
    writeConverted,
    convertResolution,
    convertCustom,
    loadSet,
    startEditPrompt,
    submitEditPrompt,
    toggleSilent,
    openWhiteBg,
    menuFor,
  };
}
