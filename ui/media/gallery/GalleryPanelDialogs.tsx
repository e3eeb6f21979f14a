// The gallery panel's dialogs: preview, metadata, folder names and deletion, extra folders, address import,
// prompt edit, and the tools of higher rooms (repaint, white background, resolution).
import { createElement } from 'react';
import { Modal } from 'antd';
import { localStore } from '@core/session/storage';
import { showToast } from '@core/tasks/taskToast';
import { MetadataModal } from './MetadataModal';
import {
  EditPromptDialog,
  NameDialog,
  PathManagerDialog,
  PreviewDialog,
  UrlImportDialog,
} from './panelDialogs';
import { EXTRA_PATHS_KEY } from './panelModel';
import { CustomResolution } from './CustomResolution';
import type { GalleryPanelController } from './useGalleryPanel';

export function GalleryPanelDialogs({ c }: { c: GalleryPanelController }) {
  const {
    rootPath,
    extraPaths,
    setExtraPaths,
    silent,
    preview,
    setPreview,
    metadataOf,
    setMetadataOf,
    nameDialog,
    setNameDialog,
    deleteFolder,
    setDeleteFolder,
    pathsOpen,
    setPathsOpen,
    urlImportOpen,
    setUrlImportOpen,
    editPrompt,
    setEditPrompt,
    inpaint,
    setInpaint,
    whiteBg,
    setWhiteBg,
    customResolution,
    setCustomResolution,
    bump,
    InpaintDialog,
    WhiteBgDialog,
    resolution,
    convertCustom,
    submitEditPrompt,
    submitName,
    confirmDeleteFolder,
    importFromUrl,
  } = c;

  return (
    <>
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
    </>
  );
}
