// The address a page keeps for a picked picture: staged into the shop where it can be, else a PNG data URL,
// never a blob: address when it can be helped (one does not outlive the window).
import { fileToPngDataUrl } from '@core/image/imageExif';
import { normalizeToPersistableUrl } from '@core/shop/stagingImageStore';

/**
 * `start` (the file's first address) staged under the page key; when staging fails it stays as it is, and a
 * blob: address left over becomes the file as PNG (2048 at most on the longest edge). Failures are only
 * logged, with the page's own texts.
 */
export async function keepableFileUrl(
  file: File,
  start: string,
  root: string,
  pageKey: string,
  logs: { staging: string; converting: string },
): Promise<string> {
  let url = start;
  try {
    url = await normalizeToPersistableUrl(start, file, root, pageKey);
  } catch (e) {
    console.warn(logs.staging, e);
  }
  if (url.startsWith('blob:')) {
    try {
      url = await fileToPngDataUrl(file, 2048);
    } catch (e) {
      console.warn(logs.converting, e);
    }
  }
  return url;
}
