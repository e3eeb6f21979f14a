// The file browser of the shop folder that production pages embed and the gallery, works and materials
// pages show full-size: one tab at a time (功能图, 素材库, 作品库, 其它), listed through `listImages`, with
// selection, search, folders, drag-and-drop moves, imports and the per-record actions of the context menu.
import type { MouseEvent } from 'react';
import { GalleryGrid } from './GalleryGrid';
import { GalleryPanelDialogs } from './GalleryPanelDialogs';
import { GalleryPanelToolbar } from './GalleryPanelToolbar';
import type { GalleryPanelProps } from './panelModel';
import { useGalleryPanel } from './useGalleryPanel';

export { EXTRA_PATHS_KEY, SILENT_MODE_KEY, type GalleryPanelProps, type PanelTab } from './panelModel';
export { EDIT_METADATA_KEY, EDIT_PROMPT_KEY } from '../pages/drawingHandOvers';

export function GlobalGalleryPanel(props: GalleryPanelProps) {
  const c = useGalleryPanel(props);
  const {
    selectedIds,
    setMetadataOf,
    fileInput,
    loading,
    filtered,
    enterFolder,
    toggle,
    showPreview,
    deleteOne,
    menuFor,
    dirMenu,
    dropToFolder,
    onFilesChosen,
    backgroundMenu,
  } = c;

  const height = typeof props.height === 'number' ? `${props.height}px` : (props.height ?? '60vh');

  return (
    <div
      className="global-gallery-panel"
      data-testid="gallery-panel"
      style={{ height, display: 'flex', flexDirection: 'column', minHeight: 0 }}
    >
      <GalleryPanelToolbar c={c} props={props} />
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

      <GalleryPanelDialogs c={c} />
    </div>
  );
}

export default GlobalGalleryPanel;
