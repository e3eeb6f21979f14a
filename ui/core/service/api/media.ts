// The media endpoints: the image proxy, a PNG's metadata and a text file in the shop folder read or written
// by the service, uploads and materials, the detail text, post-processing and the final video composition.
import { apiClient, getBinary, http, sendDirect, type BinaryReply, type DirectReply } from '../apiClient';

/** An address's bytes fetched by the service's image proxy at `path` (`/proxy/proxy-image` by default). */
export function getProxiedBytes(
  address: string,
  options: { timeout?: number; path?: string } = {},
): Promise<BinaryReply> {
  const { path = '/proxy/proxy-image', timeout } = options;
  return getBinary(
    path,
    timeout === undefined ? { params: { url: address } } : { params: { url: address }, timeout },
  );
}

/** An address's picture fetched by the service's image proxy, as a Blob. */
export async function getProxiedBlob(address: string): Promise<Blob> {
  const { data } = await http.get('/proxy/proxy-image', { params: { url: address }, responseType: 'blob' });
  return data as Blob;
}

export function readPngMetadata<T>(body: {
  root_path: string;
  category: string;
  file_name: string;
}): Promise<T> {
  return apiClient.post<T>('/proxy/read-png-metadata', body);
}

/**
 * A text file written into the shop folder by the service, as a direct request to the REST base `base`
 * (any status answers with the raw body).
 */
export function saveTextFileOnService(
  body: { root_path: string; category: string; file_name: string; content: string },
  base: string,
): Promise<DirectReply> {
  return sendDirect('post', '/proxy/save-text-file', body, { base });
}

export function requestPresignedUpload(body: {
  content_type: string;
  expires_seconds: number;
  prefix: string;
}): Promise<any> {
  return apiClient.post('/upload/presigned-url', body);
}

export function createMaterial(record: unknown): Promise<unknown> {
  return apiClient.post('/materials/create', record);
}

export function uploadBase64Material(dataUrl: string): Promise<any> {
  return apiClient.post('/materials/upload-base64', { data_url: dataUrl });
}

export function composeFinalVideo(req: unknown): Promise<any> {
  return apiClient.post('/media/compose-final-video', req);
}

export function generateDetailText<T>(form: FormData): Promise<T> {
  return apiClient.post<T>('/submit/generate-detail-text', form);
}

/** One post-processing operation posted to its own endpoint (a path under the REST base). */
export function submitPostProcess(endpoint: string, body: unknown): Promise<any> {
  return apiClient.post(endpoint, body);
}
