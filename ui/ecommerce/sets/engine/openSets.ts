// The unfinished sets of a page, kept under a local key that the reload reset leaves alone: each run's
// positions still waited for, until their outcome is in the set file.
import { localStore } from '@core/session/storage';
import { idText, isSafeGroupId } from './helpers';
import type { OpenPosition, OpenSet } from './types';

export const OPEN_SETS_PREFIX = 'amq_open_sets:';

export interface OpenSets {
  read(): OpenSet[];
  add(set: OpenSet): void;
  /** Notes the saved file of an open position at once, so a reload registers it instead of saving again. */
  markSaved(groupId: string, taskId: string, savedFile: string): void;
  addPosition(set: Omit<OpenSet, 'positions' | 'header'>, pos: OpenPosition): void;
  close(groupId: string, taskId: string): void;
}

export function createOpenSets(pageKey: string): OpenSets {
  const openKey = OPEN_SETS_PREFIX + pageKey;
  const readOpenSets = (): OpenSet[] => {
    const v = localStore.getJson(openKey);
    return Array.isArray(v) ? (v as OpenSet[]).filter((s) => s && isSafeGroupId(s.groupId)) : [];
  };
  const writeOpenSets = (sets: OpenSet[]) => {
    const left = sets.filter((s) => s.positions.length > 0);
    if (left.length === 0) localStore.remove(openKey);
    else localStore.setJson(openKey, left);
  };
  const addOpenSet = (set: OpenSet) => {
    if (set.positions.length === 0) return;
    writeOpenSets([...readOpenSets().filter((s) => s.groupId !== set.groupId), set]);
  };
  const markOpenSaved = (groupId: string, taskId: string, savedFile: string) => {
    const sets = readOpenSets();
    const pos = sets.find((s) => s.groupId === groupId)?.positions.find((p) => idText(p.taskId) === taskId);
    if (!pos) return;
    pos.savedFile = savedFile;
    writeOpenSets(sets);
  };
  const addOpenPosition = (set: Omit<OpenSet, 'positions' | 'header'>, pos: OpenPosition) => {
    const sets = readOpenSets();
    const known = sets.find((s) => s.groupId === set.groupId);
    if (known) known.positions.push(pos);
    else sets.push({ ...set, header: {}, positions: [pos] });
    writeOpenSets(sets);
  };
  const closeOpenPosition = (groupId: string, taskId: string) => {
    const sets = readOpenSets();
    const set = sets.find((s) => s.groupId === groupId);
    if (!set) return;
    set.positions = set.positions.filter((p) => idText(p.taskId) !== taskId);
    writeOpenSets(sets);
  };
  return {
    read: readOpenSets,
    add: addOpenSet,
    markSaved: markOpenSaved,
    addPosition: addOpenPosition,
    close: closeOpenPosition,
  };
}
