// The product-video page's own service calls: a result's bytes through the service's proxy, a keyframe hosted
// for a clip's submission, and the final composition of a plain browser.
import { composeFinalVideo, getProxiedBytes, uploadBase64Material } from '@core/service/api/media';

/** The bytes of a result address, fetched by the service (for addresses the page cannot read itself). */
export async function fetchProxiedMedia(url: string): Promise<Uint8Array> {
  return (await getProxiedBytes(url)).bytes;
}

/** Hosts a keyframe (a data URL) with the service; its address, or '' when the reply names none. */
export async function uploadKeyframe(dataUrl: string): Promise<string> {
  const data = await uploadBase64Material(dataUrl);
  return data?.url ?? data?.data?.url ?? '';
}

/** The service's composition of the final video (a plain browser has no host to compose it). */
export function composeFinalVideoOnService(req: any): Promise<any> {
  return composeFinalVideo(req);
}
