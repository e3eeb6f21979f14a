// Remote result images through the service's image proxy, addressed at the service base (not the page's
// origin, which inside the host answers the entry document); only an image is taken.
import { getBinary } from '@core/service/apiClient';
import { isImageBytes } from './resultsZip';

/** A remote image through the service's image proxy (the service base, not the page's origin); only an image. */
export async function fetchProxiedImage(address: string): Promise<Uint8Array> {
  const reply = await getBinary('/proxy/proxy-image', { params: { url: address }, timeout: 30000 });
  if (!isImageBytes(reply.bytes, reply.contentType)) throw new Error('代理未返回图片');
  return reply.bytes;
}
