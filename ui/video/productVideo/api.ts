// The product-video page's own service calls: a result's bytes through the service's proxy, a keyframe hosted
// for a clip's submission, and the final composition of a plain browser.
import { apiClient, getBinary } from '@core/service/apiClient';

/** The bytes of a result address, fetched by the service (for addresses the page cannot read itself). */
export async function fetchProxiedMedia(url: string): Promise<Uint8Array> {
  return (await getBinary('/proxy/proxy-image', { params: { url } })).bytes;
}

/** Hosts a keyframe (a data URL) with the service; its address, or '' when the reply names none. */
export async function uploadKeyframe(dataUrl: string): Promise<string> {
  const data = await apiClient.post('/materials/upload-base64', { data_url: dataUrl });
  return data?.url ?? data?.data?.url ?? '';
}

/** The service's composition of the final video (a plain browser has no host to compose it). */
export function composeFinalVideoOnService(req: any): Promise<any> {
  return apiClient.post('/media/compose-final-video', req);
}
