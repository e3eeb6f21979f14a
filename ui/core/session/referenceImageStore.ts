// The reference pictures of the current work, kept in local storage.
import { create } from 'zustand';
import { localStore } from './storage';
import type { ReferenceImage } from './sessionRecords';
import { STORAGE_KEYS } from './sessionLoading';

export interface ReferenceImageState {
  currentReferences: ReferenceImage[];
  contextMenuReference: ReferenceImage | null;
  referencePanelCollapsed: boolean;
  setCurrentReferences(list: ReferenceImage[]): void;
  setContextMenuReference(entry: ReferenceImage | null): void;
  toggleReferencePanel(): void;
  expandReferencePanel(): void;
  collapseReferencePanel(): void;
  addReference(entry: ReferenceImage): void;
  removeReference(id: string): void;
  clearReferences(): void;
}

function loadReferences(): ReferenceImage[] {
  const warn = (e: unknown) => console.warn('加载参考图失败:', e);
  const raw = localStore.get(STORAGE_KEYS.REFERENCE_IMAGES, warn);
  if (raw === null) return [];
  try {
    const v = JSON.parse(raw);
    return Array.isArray(v) ? v : [];
  } catch (e) {
    warn(e);
    return [];
  }
}

function saveReferences(list: ReferenceImage[]): void {
  localStore.setJson(STORAGE_KEYS.REFERENCE_IMAGES, list, (e) => console.warn('保存参考图失败:', e));
}

/** A reference record for an image address: id "ref-" and the time, raw match "[ref:" + url + "]". */
export function makeReferenceImage(url: string, type = 'product', weight = 1): ReferenceImage {
  return { id: 'ref-' + Date.now(), url, type, weight, rawMatch: '[ref:' + url + ']' };
}

export function createReferenceImageStore() {
  return create<ReferenceImageState>()((set, get) => {
    const change = (list: ReferenceImage[]) => {
      set({ currentReferences: list });
      saveReferences(list);
    };
    return {
      currentReferences: loadReferences(),
      contextMenuReference: null,
      referencePanelCollapsed: false,
      setCurrentReferences: (list) => change(Array.isArray(list) ? list : []),
      setContextMenuReference: (contextMenuReference) => set({ contextMenuReference }),
      toggleReferencePanel: () => set({ referencePanelCollapsed: !get().referencePanelCollapsed }),
      expandReferencePanel: () => set({ referencePanelCollapsed: false }),
      collapseReferencePanel: () => set({ referencePanelCollapsed: true }),
      addReference: (entry) => change([...get().currentReferences, entry]),
      removeReference: (id) => change(get().currentReferences.filter((r) => r.id !== id)),
      clearReferences: () => change([]),
    };
  });
}

export const useReferenceImageStore = createReferenceImageStore();
