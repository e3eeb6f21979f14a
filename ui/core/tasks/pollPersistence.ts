// Submitted task groups per page, kept in local storage so a page can find its groups again after a reload.
// Nothing expires: a group stays until its page clears it.

import { localStore } from '@core/session/storage';
import { randomBase36 } from '@core/shop/fileNames';

export const POLL_GROUPS_KEY = 'amq_active_poll_groups';

export interface PollGroup {
  id: string;
  page: string;
  taskIds: Array<number | string>;
  context: Record<string, unknown>;
  submittedAt: number;
}

function readGroups(): PollGroup[] {
  const list = localStore.getJson(POLL_GROUPS_KEY);
  return Array.isArray(list) ? list : [];
}

function writeGroups(list: PollGroup[]): void {
  // A failed write is ignored; the groups of this page life are lost on reload.
  localStore.setJson(POLL_GROUPS_KEY, list);
}

export function registerPollGroup(
  page: string,
  taskIds: Array<number | string>,
  context: Record<string, unknown> = {},
): string {
  const now = Date.now();
  const id = page + '-' + now + '-' + randomBase36(6);
  writeGroups([...readGroups(), { id, page, taskIds, context, submittedAt: now }]);
  return id;
}

export function getPollGroups(page: string): PollGroup[] {
  return readGroups().filter((g) => g.page === page);
}

export function clearPollGroup(groupId: string): void {
  writeGroups(readGroups().filter((g) => g.id !== groupId));
}
