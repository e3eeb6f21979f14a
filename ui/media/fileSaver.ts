// The older download chain that the buyer-show, white-background and model-system pages use: a same-origin
// fetch, the service's proxy "/proxy/proxy-image-url", a picture the page already shows, a direct fetch (only
// without the proxy). No limiters. `saveUrlToMaterial` and `saveUrlToWork` save what it fetches.
import {
  DOWNLOAD_FAILED_PREFIX,
  attempt,
  fetchBytes,
  isHttpAddress,
  isSameOrigin,
  lastAttempts,
  proxyAttempt,
} from './fileSystem/download';
import { storeMaterial, storeWork } from './fileSystem/worksAndMaterials';

export { DOWNLOAD_FAILED_PREFIX };

/** The image bytes behind an address; throws "图片下载失败（所有方式均不可用）: " and its beginning. */
export async function downloadFile(address: string, allowProxy = true): Promise<Uint8Array> {
  const url = String(address ?? '');
  const http = isHttpAddress(url);
  if (!http || isSameOrigin(url)) {
    const bytes = await attempt(() => fetchBytes(url));
    if (bytes) return bytes;
  }
  if (allowProxy && http) {
    const bytes = await proxyAttempt('/proxy/proxy-image-url', url);
    if (bytes) return bytes;
  }
  return lastAttempts(url, allowProxy);
}

/** Saves the picture of an address unchanged into a materials category as "material_" + milliseconds. */
export async function saveUrlToMaterial(root: string, address: string, category: string): Promise<string> {
  return storeMaterial(root, category, await downloadFile(address));
}

/** Saves the picture of an address unchanged into a works category as "work_" + milliseconds. */
export async function saveUrlToWork(root: string, address: string, category: string): Promise<string> {
  return storeWork(root, category, await downloadFile(address));
}
