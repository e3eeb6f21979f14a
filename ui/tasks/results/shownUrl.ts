// The address a result is shown through. A custom-scheme page loads no file:// image, so a local path goes
// through the host's loopback file server, and in a plain browser through the granted shop folder.
import { useEffect, useState } from 'react';
import { isDesktopShell } from '@core/host';
import { getBrowserImageUrl } from '@core/shop/projectFs';
import { getLocalFileUrl } from '@media/fileSystem';
import { dataImageSrc, isImageData, isRemote, toFileUrl, type ResultTask } from './resultsModel';

export async function shownUrl(entry: string, task: ResultTask | null, rootPath?: string): Promise<string> {
  if (!entry) return '';
  if (isImageData(entry, task)) return dataImageSrc(entry);
  if (isRemote(entry) || entry.startsWith('blob:')) return entry;
  if (isDesktopShell()) return getLocalFileUrl(entry.replace(/^file:\/\//, ''));
  let path = entry.replace(/\\/g, '/');
  const root = (rootPath ?? '').replace(/\\/g, '/').replace(/\/+$/, '');
  if (root && path.startsWith(root + '/')) path = path.slice(root.length + 1);
  const cut = path.lastIndexOf('/');
  try {
    const url = await getBrowserImageUrl(cut > 0 ? path.slice(0, cut) : '', path.slice(cut + 1));
    if (url) return url;
  } catch {
    // Not in the granted folder.
  }
  return toFileUrl(entry);
}

/** The shown address of an entry, resolved as it changes. */
export function useShownUrl(entry: string | undefined, task: ResultTask | null, rootPath?: string): string {
  const [shown, setShown] = useState<{ entry?: string; url: string }>({ url: '' });
  useEffect(() => {
    let alive = true;
    if (entry) void shownUrl(entry, task, rootPath).then((url) => alive && setShown({ entry, url }));
    return () => {
      alive = false;
    };
  }, [entry, task, rootPath]);
  return shown.entry === entry ? shown.url : '';
}
