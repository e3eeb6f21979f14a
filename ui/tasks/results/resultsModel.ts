// The results page's rules: the list of results of a task, which entries are image data, file addresses,
// the comparison pairs, the status and media tags, and the drawing engine's address.
import { normalizeResultPaths } from '@core/tasks/taskRecords';
import type { ResultTask } from './entryKinds';
import { statusTagOr } from '@core/tasks/statusTags';

export { isImageData, isRemote, type ResultTask } from './entryKinds';

/** `resultLocalPaths` as a list: a JSON text of a list parsed, any other text one path, empties dropped. */
export function pathList(value: unknown): string[] {
  return normalizeResultPaths(value).filter((p) => typeof p === 'string' && p !== '');
}

/** The shown results: the page's own list, then the result paths, without repeats, in first-seen order. */
export function resultList(task: ResultTask | null | undefined): string[] {
  if (!task) return [];
  const paths = task.resultLocalPaths;
  const base64 = Array.isArray(task.resultBase64) ? (task.resultBase64 as unknown[]) : [];
  let own: unknown[] = [];
  if (task.directDownload && Array.isArray(paths)) own = paths;
  else if (base64.length > 0) own = base64;
  else if (Array.isArray(paths)) own = paths;
  const out: string[] = [];
  for (const entry of [...own, ...pathList(paths)]) {
    if (typeof entry === 'string' && entry !== '' && !out.includes(entry)) out.push(entry);
  }
  return out;
}

/** A path as a file address; addresses stay as they are. */
export function toFileUrl(entry: string): string {
  if (/^(https?|file):\/\//i.test(entry)) return entry;
  const path = entry.replace(/\\/g, '/');
  if (/^[A-Za-z]:\//.test(path)) return 'file:///' + path;
  return 'file://' + (path.startsWith('/') ? path : '/' + path);
}

/** The image data as an address the page can show. */
export const dataImageSrc = (entry: string) =>
  entry.startsWith('data:') ? entry : 'data:image/png;base64,' + entry;

export const lastSegment = (entry: string) => {
  const parts = entry.split('/');
  return parts[parts.length - 1] || entry;
};

export interface ComparisonPair {
  left: string;
  right: string;
  label: string;
}

/** Pairs against other completed tasks, else consecutive results (1 with 2, 3 with 4, …). */
export function comparisonPairs(
  task: ResultTask | null,
  completed: ResultTask[],
  results: string[],
): ComparisonPair[] {
  if (completed.length === 0 || results.length === 0) return [];
  const base = task ?? completed[0];
  const baseFirst = pathList(base?.resultLocalPaths)[0];
  const pairs: ComparisonPair[] = [];
  for (const other of completed.slice(0, 5)) {
    const first = pathList(other.resultLocalPaths)[0];
    if (first && baseFirst)
      pairs.push({ left: baseFirst, right: first, label: `#${base?.id} vs #${other.id}` });
  }
  if (pairs.length === 0 && results.length >= 2) {
    for (let i = 0; i + 1 < results.length; i += 2) {
      pairs.push({ left: results[i], right: results[i + 1], label: `图${i + 1} vs 图${i + 2}` });
    }
  }
  return pairs;
}

export const resultStatus = (s: string | undefined) => statusTagOr('results', s);

export function mediaKind(taskType: string | undefined): string {
  if (!taskType) return '通用媒体';
  if (taskType.includes('video')) return '视频';
  if (taskType.includes('character')) return '角色';
  return '图片';
}

/** The drawing engine's address with the prompt and title, each encoded once more for the engine. */
export function regenerateAddress(task: ResultTask | null): string {
  const query = [
    ['prompt', task?.prompt ?? ''],
    ['title', task?.productName ?? ''],
  ]
    .filter(([, v]) => v !== '')
    .map(([k, v]) => `${k}=${encodeURIComponent(encodeURIComponent(v))}`);
  return '/drawing-engine' + (query.length > 0 ? '?' + query.join('&') : '');
}
