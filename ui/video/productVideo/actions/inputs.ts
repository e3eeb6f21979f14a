// The page's inputs: staged product and reference pictures, reference videos (kept in the staging folder),
// their display addresses and their lengths.
import { isDesktopShell } from '@core/host';
import { readFile, saveFile } from '@core/shop/projectFs';
import { ensureStagingDir, normalizeToPersistableUrl, STAGING_FOLDER } from '@core/shop/stagingImageStore';
import { getLocalFileUrl } from '@media/fileSystem';
import { readFileAsDataUrl } from '../../storyboard';
import { PAGE_KEY, pv, setPv, type StagedVideo } from '../productVideoStore';
import { lastPart, notify, rootOf } from './pageContext';
import { stagedVideoFileName } from '@core/shop/fileNames';

export async function addStagedImage(list: 'productImages' | 'refImages', url: string, blob?: Blob | null) {
  if (pv()[list].length >= 4) return;
  const staged = await normalizeToPersistableUrl(url, blob ?? null, rootOf(), PAGE_KEY);
  setPv((s) => (s[list].length >= 4 ? {} : { [list]: [...s[list], staged] }));
}

export async function replaceStagedImage(
  list: 'productImages' | 'refImages',
  index: number,
  url: string,
  blob?: Blob | null,
) {
  const staged = await normalizeToPersistableUrl(url, blob ?? null, rootOf(), PAGE_KEY);
  setPv((s) => ({ [list]: s[list].map((u, i) => (i === index ? staged : u)) }));
}

export function handleGallerySendToReference(url: string) {
  setPv((s) => ({ productImages: [...s.productImages, url].slice(0, 7) }));
  notify('success', '已添加到商品主图');
}

export function handleGallerySendToBrandRef(url: string) {
  setPv((s) => ({ refImages: [...s.refImages, url].slice(0, 7) }));
  notify('success', '已添加到图生视频参考图2');
}

/** Keeps a picked reference video as a file of the page's staging folder (a data URL would overflow storage). */
export async function addReferenceVideo(file: File): Promise<void> {
  if (pv().referenceVideos.length >= 3) return;
  const root = rootOf();
  let entry: StagedVideo;
  if (root) {
    await ensureStagingDir(root, PAGE_KEY);
    const folder = `${STAGING_FOLDER}/${PAGE_KEY}`;
    const ext = /\.\w+$/.exec(file.name)?.[0] ?? '.mp4';
    const written = await saveFile(
      root,
      folder,
      stagedVideoFileName(ext),
      new Uint8Array(await file.arrayBuffer()),
    );
    const localPath = `${folder}/${lastPart(written)}`;
    entry = { name: file.name, localPath, url: URL.createObjectURL(file) };
  } else {
    entry = { name: file.name, localPath: '', url: URL.createObjectURL(file) };
  }
  setPv((s) => ({ referenceVideos: [...s.referenceVideos, entry].slice(0, 3) }));
}

/** The folder and name of a staged file's category path. */
const splitPath = (path: string) => [path.slice(0, path.lastIndexOf('/')), lastPart(path)] as const;

/**
 * A reference video's display address: the one of this page's life, else rebuilt from its staged file (the
 * stored entry keeps only the file's place): inside the host the loopback address, in a browser an in-memory
 * address of its bytes. Empty when neither works.
 */
export async function referenceVideoUrl(video: StagedVideo): Promise<string> {
  if (video.url) return video.url;
  const root = rootOf();
  if (!video.localPath || !root) return '';
  try {
    if (isDesktopShell())
      return await getLocalFileUrl(`${root.replace(/\\/g, '/').replace(/\/+$/, '')}/${video.localPath}`);
    const [folder, name] = splitPath(video.localPath);
    const bytes = await readFile(root, folder, name);
    return URL.createObjectURL(new Blob([bytes as BlobPart], { type: videoMimeOf(name) }));
  } catch {
    return '';
  }
}

/** Rebuilds the display addresses of the reference videos restored without one. */
export async function rebuildReferenceVideoUrls(): Promise<void> {
  for (const video of pv().referenceVideos) {
    if (video.url) continue;
    const url = await referenceVideoUrl(video);
    if (url)
      setPv((s) => ({
        referenceVideos: s.referenceVideos.map((v) =>
          v.localPath === video.localPath && !v.url ? { ...v, url } : v,
        ),
      }));
  }
}

const videoMimeOf = (name: string) =>
  /\.webm$/i.test(name) ? 'video/webm' : /\.mov$/i.test(name) ? 'video/quicktime' : 'video/mp4';

export async function referenceVideoDataUrl(video: StagedVideo): Promise<string> {
  try {
    if (video.localPath && rootOf()) {
      const [folder, name] = splitPath(video.localPath);
      const bytes = await readFile(rootOf(), folder, name);
      return await readFileAsDataUrl(new Blob([bytes as BlobPart], { type: videoMimeOf(name) }));
    }
    return await readFileAsDataUrl(await (await fetch(video.url)).blob());
  } catch {
    return '';
  }
}

/** The whole seconds of a video, or null when its metadata cannot be read. */
export function videoSeconds(url: string): Promise<number | null> {
  return new Promise((resolve) => {
    if (typeof document === 'undefined' || !url) return resolve(null);
    const el = document.createElement('video');
    const done = (v: number | null) => {
      el.removeAttribute('src');
      resolve(v);
    };
    const timer = setTimeout(() => done(null), 15000);
    el.preload = 'metadata';
    el.onloadedmetadata = () => {
      clearTimeout(timer);
      const d = el.duration;
      done(Number.isFinite(d) && d > 0 ? Math.floor(d) : null);
    };
    el.onerror = () => {
      clearTimeout(timer);
      done(null);
    };
    el.src = url;
  });
}
