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
  return (
    <>
      <PreviewDialog preview={c.preview} onClose={() => c.setPreview(null)} />
      <MetadataModal
        visible={!!c.metadataOf}
        image={c.metadataOf}
        rootPath={c.rootPath}
        onCancel={() => c.setMetadataOf(null)}
      />
      <NameDialog
        open={c.nameDialog?.mode === 'create'}
        title="创建文件夹"
        okText="创建"
        placeholder="请输入文件夹名"
        onSubmit={c.submitName}
        onCancel={() => c.setNameDialog(null)}
      />
      <NameDialog
        open={c.nameDialog?.mode === 'rename'}
        title="重命名文件夹"
        okText="重命名"
        placeholder="新文件夹名"
        intro={c.nameDialog?.mode === 'rename' ? `当前: ${c.nameDialog.folder.name}` : undefined}
        hint="提示：原子的目录改名，里面所有文件 + 套图 manifest 跟随移动，下次渲染时由动态 walk 自动发现新位置。"
        onSubmit={c.submitName}
        onCancel={() => c.setNameDialog(null)}
      />
      <Modal
        open={!!c.deleteFolder}
        title="删除文件夹"
        okText="确认删除"
        okButtonProps={{ danger: true }}
        cancelText="取消"
        onOk={() => void c.confirmDeleteFolder()}
        onCancel={() => c.setDeleteFolder(null)}
      >
        <p>确认删除文件夹 "{c.deleteFolder?.name}" 及其所有内容（含子文件夹、文件、套图 manifest）？</p>
        <p style={{ color: '#ff4d4f' }}>此操作不可撤销！套图 manifest 删除后，对应套图卡片会消失。</p>
      </Modal>
      <PathManagerDialog
        open={c.pathsOpen}
        paths={c.extraPaths}
        onClose={() => c.setPathsOpen(false)}
        onAdd={(p) => {
          if (c.extraPaths.includes(p)) return showToast('warning', '该路径已存在');
          const next = [...c.extraPaths, p];
          c.setExtraPaths(next);
          localStore.setJson(EXTRA_PATHS_KEY, next);
          showToast('success', '已添加路径');
        }}
        onRemove={(p) => {
          const next = c.extraPaths.filter((x) => x !== p);
          c.setExtraPaths(next);
          localStore.setJson(EXTRA_PATHS_KEY, next);
        }}
      />
      <UrlImportDialog
        open={c.urlImportOpen}
        onSubmit={(u) => void c.importFromUrl(u)}
        onCancel={() => c.setUrlImportOpen(false)}
      />
      <EditPromptDialog
        state={c.editPrompt}
        onChange={(prompt) => c.setEditPrompt((s) => (s ? { ...s, prompt } : s))}
        onSubmit={c.submitEditPrompt}
        onCancel={() => c.setEditPrompt(null)}
      />
      {c.InpaintDialog &&
        c.inpaint &&
        createElement(c.InpaintDialog, {
          open: true,
          imageUrl: c.inpaint.url,
          originalFilePath: c.inpaint.path,
          rootPath: c.rootPath,
          onCancel: () => {
            c.setInpaint(null);
            c.bump();
          },
          onSaved: c.bump,
        })}
      {c.WhiteBgDialog &&
        c.whiteBg &&
        createElement(c.WhiteBgDialog, {
          visible: true,
          image: c.whiteBg.image,
          batchImages: c.whiteBg.batch,
          silent: c.silent,
          rootPath: c.rootPath,
          onCancel: () => c.setWhiteBg(null),
          onSuccess: c.bump,
        })}
      {c.resolution && c.customResolution && (
        <CustomResolution
          record={c.customResolution}
          tools={c.resolution}
          onDone={() => c.setCustomResolution(null)}
          onConvert={c.convertCustom}
        />
      )}
    </>
  );
}
