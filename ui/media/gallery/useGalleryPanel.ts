// The gallery panel's controller: its state, what it lists, moving about, and the actions on records,
// folders and imports, one hook a concern; each hook reads what the ones before it give.
import type { GalleryPanelProps } from './panelModel';
import { useFolderActions } from './useFolderActions';
import { useImports } from './useImports';
import { usePanelData } from './usePanelData';
import { usePanelNavigation } from './usePanelNavigation';
import { usePanelState } from './usePanelState';
import { useRecordActions } from './useRecordActions';

export function useGalleryPanel(props: GalleryPanelProps) {
  const state = usePanelState(props);
  const listed = { ...state, ...usePanelData(state) };
  const moving = { ...listed, ...usePanelNavigation(props, listed) };
  const records = { ...moving, ...useRecordActions(props, moving) };
  const folders = { ...records, ...useFolderActions(records) };
  return { ...folders, ...useImports(folders) };
}

export type GalleryPanelController = ReturnType<typeof useGalleryPanel>;
