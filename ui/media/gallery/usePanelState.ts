// The gallery panel's state: the tab, folder and sub-folder opened, the selection and search, the extra
// folders, the sub-menus' folders, the enabled tools, the open dialogs and the refresh counter; the tools
// of higher rooms its slots give.
import { useCallback, useRef, useState, type ComponentType } from 'react';
import { App, Modal } from 'antd';
import { useNavigate } from 'react-router-dom';
import { useStore } from '@core/session/store';
import type { GalleryItem } from '../fileSystem/listImages';
import type { EditPromptState, PreviewState } from './panelDialogs';
import {
  galleryInpaintSlot,
  galleryResolutionSlot,
  galleryWhiteBgSlot,
  type GalleryInpaintDialogProps,
  type GalleryResolutionTools,
  type GalleryWhiteBgDialogProps,
} from './toolSlots';
import {
  type PanelTab,
  type GalleryPanelProps,
  readExtraPaths,
  readSilent,
  startCategory,
} from './panelModel';
import { useSlotTool } from './useSlotTool';

export function usePanelState(props: GalleryPanelProps) {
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

  return {
    storeRoot,
    drawingModel,
    rootPath,
    navigate,
    modal,
    confirm,
    firstTab,
    tab,
    setTab,
    category,
    setCategory,
    subPaths,
    setSubPaths,
    selectedIds,
    setSelectedIds,
    search,
    setSearch,
    extraPaths,
    setExtraPaths,
    materialSubdirs,
    setMaterialSubdirs,
    workSubdirs,
    setWorkSubdirs,
    features,
    setFeatures,
    silent,
    setSilent,
    keepShortEdge,
    setKeepShortEdge,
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
    refresh,
    setRefresh,
    bump,
    fileInput,
    InpaintDialog,
    WhiteBgDialog,
    resolution,
  };
}
