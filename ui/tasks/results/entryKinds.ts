// What a result entry is: image data or an address; kept free of imports so the ZIP writer stands alone.

export interface ResultTask {
  id?: number | string;
  status?: string;
  taskType?: string;
  productName?: string;
  presetName?: string;
  prompt?: string;
  resultLocalPaths?: unknown;
  resultBase64?: unknown;
  directDownload?: boolean;
}

/**
 * Whether an entry is image data: a "data:" address, or an entry of the task's Base64 results. A local
 * path of a task without direct download is a path, not Base64.
 */
export function isImageData(entry: string, task: ResultTask | null | undefined): boolean {
  if (entry.startsWith('data:')) return true;
  if (!task || task.directDownload) return false;
  const base64 = Array.isArray(task.resultBase64) ? task.resultBase64 : [];
  return base64.includes(entry);
}

export const isRemote = (entry: string) => /^https?:\/\//i.test(entry);
