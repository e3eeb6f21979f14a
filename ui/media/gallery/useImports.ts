// Imports into the opened folder of the gallery panel: chosen files and a picture from an address.
import { saveFile, saveMaterial } from '@core/shop/projectFs';
import { showToast } from '@core/tasks/taskToast';
import { downloadFile } from '../fileSystem/download';
import { extensionOfBytes, mimeOfBytes } from '../fileSystem/formats';
import { ALL_CATEGORIES, VIDEO_SETS_CATEGORY } from '../fileSystem/listImages';
import type { GalleryMenuEntry } from './galleryContextMenu';
import { joinPath } from './panelModel';
import type { usePanelState } from './usePanelState';
import type { usePanelData } from './usePanelData';
import type { useFolderActions } from './useFolderActions';
import { errorMessageText } from '@core/service/errors';
import { addressImportFileName, importedFileName } from '@core/shop/fileNames';

export function useImports(
  s: ReturnType<typeof usePanelState> & ReturnType<typeof usePanelData> & ReturnType<typeof useFolderActions>,
) {
  const {
    rootPath,
    tab,
    category,
    subPaths,
    setNameDialog,
    setUrlImportOpen,
    bump,
    fileInput,
    createParent,
  } = s;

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
      showToast('error', '导入失败: ' + errorMessageText(e, '', { other: 'string' }));
    }
  };
  const onFilesChosen = async (files: FileList | null) => {
    for (const file of Array.from(files ?? [])) {
      await importBytes(importedFileName(file.name), new Uint8Array(await file.arrayBuffer()), '已导入');
    }
    if (fileInput.current) fileInput.current.value = '';
  };
  const importFromUrl = async (url: string) => {
    setUrlImportOpen(false);
    try {
      const bytes = await downloadFile(url);
      const subtype = mimeOfBytes(bytes).split('/')[1];
      const ext = subtype && subtype !== 'octet-stream' ? subtype : extensionOfBytes(bytes).slice(1);
      await importBytes(addressImportFileName(ext || 'png'), bytes, '已从 URL 导入');
    } catch (e) {
      showToast('error', '导入失败: ' + errorMessageText(e, '', { other: 'string' }));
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

  return { importTarget, importBytes, onFilesChosen, importFromUrl, backgroundMenu };
}
