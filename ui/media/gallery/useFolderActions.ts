// The gallery panel's folders: create, rename and delete, and records dropped into a folder.
import { createDirectory, deleteDirectoryRecursive, renameDirectory } from '@core/shop/projectFs';
import { showToast } from '@core/tasks/taskToast';
import { ALL_CATEGORIES, type GalleryItem } from '../fileSystem/listImages';
import { folderCardCategory, moveMessages, moveToFolder } from './galleryMoves';
import type { GalleryMenuEntry } from './galleryContextMenu';
import { folderNameError } from './panelDialogs';
import { joinPath } from './panelModel';
import type { usePanelState } from './usePanelState';
import type { usePanelData } from './usePanelData';
import { errorMessageText } from '@core/service/errors';

export function useFolderActions(s: ReturnType<typeof usePanelState> & ReturnType<typeof usePanelData>) {
  const {
    rootPath,
    tab,
    category,
    subPaths,
    setSubPaths,
    selectedIds,
    setSelectedIds,
    extraPaths,
    nameDialog,
    setNameDialog,
    deleteFolder,
    setDeleteFolder,
    bump,
    selected,
  } = s;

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

  /** Shows a refusal of the name dialog and gives it back to the dialog. */
  const refuse = (text: string) => {
    showToast('warning', text);
    return text;
  };

  /** Makes a change of the name dialog: success closes it; a failure is told and given back to it. */
  const changeFolder = async (failed: string, change: () => Promise<string>): Promise<string | null> => {
    try {
      showToast('success', await change());
      setNameDialog(null);
      bump();
      return null;
    } catch (e) {
      showToast('error', failed + ': ' + errorMessageText(e, '', { other: 'string' }));
      return errorMessageText(e, '', { other: 'string' });
    }
  };

  const submitName = async (name: string): Promise<string | null> => {
    if (!nameDialog) return null;
    if (nameDialog.mode === 'create') {
      const refused = folderNameError(name);
      if (refused) return refuse(refused);
      return changeFolder('创建失败', async () => {
        await createDirectory(nameDialog.root, nameDialog.parent, name.trim());
        return `已创建文件夹 "${name.trim()}"`;
      });
    }
    const folder = nameDialog.folder;
    const refused =
      folderNameError(name, '请输入新文件夹名') ??
      (name.trim() === folder.name ? '新名称与原名称相同' : null);
    if (refused) return refuse(refused);
    const root = folder.tab === 'other' ? folder.category : rootPath;
    if (!root) return '请先选择店铺/项目';
    const parent = folderCardCategory(folder).split('/').slice(0, -1).join('/');
    return changeFolder('重命名失败', async () => {
      await renameDirectory(root, parent, folder.name, name.trim());
      const opened = joinPath(folder.subPath, folder.name);
      setSubPaths((prev) =>
        prev[folder.category] === opened
          ? { ...prev, [folder.category]: joinPath(folder.subPath, name.trim()) }
          : prev,
      );
      return `已将 "${folder.name}" 重命名为 "${name.trim()}"`;
    });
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
      showToast('error', '删除失败: ' + errorMessageText(e, '', { other: 'string' }));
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

  return { createParent, submitName, confirmDeleteFolder, dirMenu, dropToFolder };
}
