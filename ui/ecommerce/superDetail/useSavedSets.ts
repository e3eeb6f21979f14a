// The super detail page's saved sets: the set file the address names ("?loadSet=<id>", taken out of the
// address once shown), and the service's list of sets generated before, one of which fills the form and the
// grid.
import { useEffect, useRef, useState } from 'react';
import { useSearchParams } from 'react-router-dom';
import { isPlainObject } from '@core/app/plainObject';
import { showToast } from '@core/tasks/taskToast';
import { isSafeGroupId } from '../sets/setEngine';
import { fetchSavedSets, fetchSetTasks, type SavedSet } from './api';
import { detailEngine as engine } from './detailEngine';
import { reopenSet } from './detailSetFile';
import { freshParams, type SuperDetailParams } from './params';

export interface SavedSetsState {
  open: boolean;
  loading: boolean;
  sets: SavedSet[];
}

export function useSavedSets(o: {
  rootPath: string;
  userPrompt: string;
  setForm: (form: SuperDetailParams) => void;
  changeUrls: (patch: Record<string, string> | null) => void;
  persistFull: () => void;
}) {
  const { rootPath, changeUrls, persistFull } = o;
  const [search, setSearch] = useSearchParams();
  const [history, setHistory] = useState<SavedSetsState>({ open: false, loading: false, sets: [] });

  const loadFromAddress = useRef('');
  useEffect(() => {
    const id = search.get('loadSet');
    if (!id || !rootPath || loadFromAddress.current === id + rootPath) return;
    loadFromAddress.current = id + rootPath;
    void (async () => {
      const set = await reopenSet(rootPath, id);
      if (!set) return void console.warn('[DetailPage] 未找到任务组', id);
      changeUrls(null);
      engine.board.set({ tasks: set.tasks, groupId: isSafeGroupId(id) ? id : set.groupId });
      changeUrls(set.displayUrls);
      persistFull();
      setSearch(
        (q) => {
          const next = new URLSearchParams(q);
          next.delete('loadSet');
          return next;
        },
        { replace: true },
      );
    })();
  }, [search, rootPath, changeUrls, persistFull, setSearch]);

  const openHistory = async () => {
    setHistory({ open: true, loading: true, sets: [] });
    try {
      setHistory({ open: true, loading: false, sets: await fetchSavedSets() });
    } catch {
      showToast('error', '加载历史套图失败');
      setHistory({ open: true, loading: false, sets: [] });
    }
  };
  // A saved set's params fill a fresh form (the free text stays); its tasks replace the grid.
  const loadHistory = async (set: SavedSet) => {
    setHistory((h) => ({ ...h, open: false }));
    const fresh = freshParams();
    const params: Record<string, any> = isPlainObject(set.params) ? set.params : {};
    const next = { ...fresh } as Record<string, unknown>;
    for (const k of Object.keys(fresh))
      if (params[k] !== undefined && params[k] !== null) next[k] = params[k];
    next.productTitle = params.productTitle || set.productName || '';
    next.userPrompt = o.userPrompt;
    o.setForm(next as unknown as SuperDetailParams);
    // The service's set number names the set file: only a plain id is taken.
    const id = isSafeGroupId(set.taskNo) ? set.taskNo : null;
    engine.board.set({ groupId: id });
    try {
      const tasks = await fetchSetTasks(set.taskNo);
      if (tasks) {
        changeUrls(null);
        engine.board.set({ tasks });
      }
    } catch {
      // the list stays as it was
    }
    showToast('success', `已加载「${set.productName || '未命名'}」`);
  };

  return {
    history,
    openHistory,
    loadHistory,
    closeHistory: () => setHistory((h) => ({ ...h, open: false })),
    resetHistory: () => setHistory({ open: false, loading: false, sets: [] }),
  };
}
