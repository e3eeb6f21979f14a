// The result pages' service calls: finished tasks, one task, the result exports, and remote result images
// through the service's image proxy, addressed at the service base (not the page's origin, which inside
// the host answers the entry document); only an image is taken.
import { createExport, deleteExport, listExports, listTasks } from '@core/service/api/tasks';
import { getProxiedBytes } from '@core/service/api/media';
import { isImageBytes } from './resultsZip';

export { getTasks, getTaskStatus } from '@core/tasks/taskRecords';
export { createExport, deleteExport, listExports };

/** The user's finished tasks. */
export const listCompletedTasks = (): Promise<any> => listTasks({ status_filter: 'completed' });

/** A remote image through the service's image proxy (the service base, not the page's origin); only an image. */
export async function fetchProxiedImage(address: string): Promise<Uint8Array> {
  const reply = await getProxiedBytes(address, { timeout: 30000 });
  if (!isImageBytes(reply.bytes, reply.contentType)) throw new Error('代理未返回图片');
  return reply.bytes;
}
