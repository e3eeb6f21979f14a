// The super detail page's actions on a result card and their dialogs: versions and the video toggle, a
// position's video, deleting a picture (after asking), inpainting into the set, the prompt editor filled from
// the saved PNG, the metadata and the large previews.
import { errorMessageText } from '@core/service/errors';
import { useState } from 'react';
import { App as AntApp } from 'antd';
import { deleteFile, readFile } from '@core/shop/projectFs';
import { showToast } from '@core/tasks/taskToast';
import { readPngMetadata, type PngMetadata } from '@media/fileSystem';
import { baseName } from '../sets/setEngine';
import { requestVideo } from './api';
import { detailEngine as engine } from './detailEngine';
import { fetchableAddress } from './detailSetFile';
import { CATEGORY } from './params';
import { shownUrl, type SuitePosition } from './SetGrid';

export interface InpaintSaved {
  savedPath: string;
  fileName: string;
  saveSubDir: string;
  originalFilePath: string;
}

export function useResultActions(o: {
  rootPath: string;
  groupId: string | null;
  drawingModel: string;
  displayUrls: Record<string, string>;
  changeUrls: (patch: Record<string, string> | null, drop?: string[]) => void;
  /** After an inpainted picture is registered (the gallery lists it). */
  onSaved: () => void;
}) {
  const { rootPath, groupId, displayUrls, changeUrls } = o;
  const { modal } = AntApp.useApp();
  const [fullView, setFullView] = useState('');
  const [preview, setPreview] = useState<{ id: string; version: number } | null>(null);
  const [editing, setEditing] = useState<{ p: SuitePosition; text: string } | null>(null);
  const [meta, setMeta] = useState<{ p: SuitePosition; data: PngMetadata | null } | null>(null);
  const [inpaint, setInpaint] = useState<{ p: SuitePosition; url: string; path: string } | null>(null);

  const patchPosition = (id: string, fn: (p: SuitePosition) => SuitePosition) =>
    engine.board.update((list) => list.map((t) => (t.positionId === id ? fn(t as SuitePosition) : t)));

  const generateVideo = async (p: SuitePosition) => {
    const v = p.versions[p.currentVersion];
    const display = shownUrl(p, displayUrls);
    if (!v || (!v.url && !v.localPath && !display)) return void showToast('warning', '请先生成图片');
    patchPosition(p.positionId, (x) => ({ ...x, generatingVideo: true }));
    try {
      const image_url = await fetchableAddress(v, rootPath, display);
      const r = await requestVideo({
        image_url,
        position_id: p.positionId,
        position_label: p.positionLabel,
        model: o.drawingModel,
      });
      if (r?.success && r.video_url) {
        patchPosition(p.positionId, (x) => ({
          ...x,
          generatingVideo: false,
          videoUrl: r.video_url,
          isVideoMode: true,
        }));
        showToast('success', '视频生成完成');
      } else {
        patchPosition(p.positionId, (x) => ({ ...x, generatingVideo: false }));
        showToast('error', r?.message || '视频生成失败');
      }
    } catch (e) {
      patchPosition(p.positionId, (x) => ({ ...x, generatingVideo: false }));
      showToast('error', errorMessageText(e, '视频生成失败', { detail: 'any', strings: false }));
    }
  };

  const removePosition = async (p: SuitePosition) => {
    const name = baseName(p.versions[p.currentVersion]?.localPath);
    if (name && rootPath) {
      try {
        await deleteFile(rootPath, CATEGORY, name);
      } catch (e) {
        return void showToast(
          'error',
          '删除文件失败: ' + errorMessageText(e, '', { detail: 'any', strings: false }),
        );
      }
    }
    if (rootPath && groupId) {
      try {
        await engine.removeSlot(rootPath, groupId, p.positionId);
      } catch (e) {
        console.warn('[DetailPage] 套图元数据移除失败:', e);
      }
    }
    changeUrls(
      {},
      p.versions.map((_, i) => `${p.positionId}-${i}`),
    );
    engine.board.update((list) => list.filter((t) => t.positionId !== p.positionId));
    showToast('success', '已删除');
  };

  // "删除此图" deletes the saved file from the shop folder: it asks first, as the gallery's delete does.
  const confirmRemove = (p: SuitePosition) => {
    const name = baseName(p.versions[p.currentVersion]?.localPath);
    modal.confirm({
      title: '确认删除？',
      content: (name || p.positionLabel) + (name ? '（将从店铺目录删除此图片文件，不可恢复）' : ''),
      okText: '删除',
      okButtonProps: { danger: true, 'data-testid': 'confirm-delete' } as any,
      cancelText: '取消',
      onOk: () => removePosition(p),
    });
  };

  const openInpaint = (p: SuitePosition) => {
    const url = shownUrl(p, displayUrls) || p.versions[p.currentVersion]?.url || '';
    if (!url) return void showToast('warning', '没有可用的图片');
    setInpaint({ p, url, path: p.versions[p.currentVersion]?.localPath ?? '' });
  };
  // An inpainted picture is registered only into the shown set's folder; without a set it is removed again.
  const onInpaintSaved = async (r: InpaintSaved) => {
    const target = inpaint;
    if (!target) return;
    const folder = String(r.saveSubDir ?? '')
      .replace(/\\/g, '/')
      .replace(/^\/+|\/+$/g, '');
    if (folder && folder !== CATEGORY) {
      showToast(
        'error',
        `局部重绘结果保存目录「${folder}」与详情页套图目录不一致，已拒绝登记（避免断链散图）`,
      );
      return;
    }
    if (!groupId || !rootPath) {
      showToast(
        'error',
        '局部重绘缺少套图任务组或项目目录，未保存到作品库（避免散图），请先打开详情页套图后再重绘保存',
      );
      if (rootPath && r.fileName) {
        await deleteFile(rootPath, folder || CATEGORY, baseName(r.fileName)).catch((e) =>
          console.warn('[DetailPage] 回删重绘图失败:', e),
        );
      }
      return;
    }
    changeUrls({}, [`${target.p.positionId}-${target.p.currentVersion}`]);
    await engine.registerInpaint(
      target.p.positionId,
      {
        savedPath: r.savedPath,
        fileName: r.fileName,
        saveFolder: folder || CATEGORY,
        sourcePath: r.originalFilePath,
      },
      rootPath,
    );
    o.onSaved();
    setInpaint(null);
  };

  const openEdit = async (p: SuitePosition) => {
    const v = p.versions[p.currentVersion];
    let text = v?.prompt || p.prompt;
    const name = baseName(v?.localPath);
    if (!text && name && rootPath) {
      try {
        const m = readPngMetadata(await readFile(rootPath, CATEGORY, name));
        text = typeof m?.prompt === 'string' ? m.prompt : '';
      } catch (e) {
        console.warn('[DetailPage] 读取提示词失败:', e);
      }
    }
    setEditing({ p, text: text ?? '' });
  };
  const openMeta = async (p: SuitePosition) => {
    setMeta({ p, data: null });
    const name = baseName(p.versions[p.currentVersion]?.localPath);
    if (!name || !rootPath) return;
    try {
      const bytes = await readFile(rootPath, CATEGORY, name);
      if (bytes.length > 8 && bytes[0] === 0x89 && bytes[1] === 0x50)
        setMeta({ p, data: readPngMetadata(bytes) });
    } catch {
      // shown as without metadata
    }
  };
  const openPreview = (p: SuitePosition) => {
    if (p.status === 'success' && p.versions.length > 0)
      setPreview({ id: p.positionId, version: p.currentVersion });
  };

  return {
    patchPosition,
    generateVideo,
    confirmRemove,
    openInpaint,
    onInpaintSaved,
    openEdit,
    openMeta,
    openPreview,
    dialogs: {
      fullView,
      setFullView,
      preview,
      setPreview,
      editing,
      setEditing,
      meta,
      setMeta,
      inpaint,
      setInpaint,
    },
  };
}
