// The gallery panel's props, tabs, stored keys and the small readings its hooks share.
import { localStore } from '@core/session/storage';
import { ALL_CATEGORIES, type GalleryItem } from '../fileSystem/listImages';
import { WORK_TARGETS } from './galleryContextMenu';

export const EXTRA_PATHS_KEY = 'amq_extra_gallery_paths';
export const SILENT_MODE_KEY = 'amq_whitebg_silent_mode';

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

export const WORKS_OPTIONS = [...WORK_TARGETS, ALL_CATEGORIES];

export function readExtraPaths(): string[] {
  const v = localStore.getJson(EXTRA_PATHS_KEY);
  return Array.isArray(v) ? v.filter((p): p is string => typeof p === 'string') : [];
}

export const readSilent = () => localStore.get(SILENT_MODE_KEY) === 'true';
export const joinPath = (...parts: Array<string | undefined>) =>
  parts
    .map((p) => String(p ?? '').replace(/^\/+|\/+$/g, ''))
    .filter(Boolean)
    .join('/');
export const startCategory = (tab: PanelTab, props: GalleryPanelProps) =>
  props.defaultCategory ?? (tab === 'gallery' ? props.currentFunctionDir || ALL_CATEGORIES : ALL_CATEGORIES);
