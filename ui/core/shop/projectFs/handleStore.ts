// Browser folder grants, kept in IndexedDB so a granted folder can be regained after a reload.
import { del, get, set } from 'idb-keyval';
import type { DirHandle } from './fsHandles';

const KEY_PREFIX = 'projectFs:dirHandle:';

export async function saveHandle(id: string, handle: DirHandle): Promise<void> {
  await set(KEY_PREFIX + id, handle);
}

export async function loadHandle(id: string): Promise<DirHandle | null> {
  try {
    return ((await get(KEY_PREFIX + id)) as DirHandle | undefined) ?? null;
  } catch {
    return null;
  }
}

export async function removeHandle(id: string): Promise<void> {
  try {
    await del(KEY_PREFIX + id);
  } catch {
    // A grant that cannot be removed simply stays; the next grant overwrites it.
  }
}
