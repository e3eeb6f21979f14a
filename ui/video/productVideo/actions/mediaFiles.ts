// Result bytes and the MASS folder: a result downloaded, clips, speech and keyframes saved, a saved file read
// back, and what the video set's writes need of the page.
import { downloadBytes, isDesktopShell } from '@core/host';
import { videoAssetFileName } from '@core/shop/fileNames';
import { saveFile } from '@core/shop/projectFs';
import {
  audioExtensionOf,
  fetchMediaBytes,
  imageExtensionOf,
  readFileAsDataUrl,
  videoExtensionOf,
} from '../../storyboard';
import { fetchProxiedMedia } from '../api';
import { bumpGallery, pv } from '../productVideoStore';
import { MASS_CATEGORY, updateVideoSetStatus, type VideoSetContext } from '../videoSet';
import { displayUrlOfPath, modelNameOfId, rootOf, shop, stamp } from './pageContext';

/**
 * The bytes of a result: a data URL decoded; inside the host downloaded natively (result addresses are not
 * readable cross-origin); else fetched directly (same origin) or through the service's proxy.
 */
export async function mediaBytes(source: string, label: string): Promise<Uint8Array> {
  if (source.startsWith('data:')) return fetchMediaBytes(source, label);
  if (isDesktopShell()) {
    const reply = await downloadBytes({ url: source });
    const bytes = reply instanceof Uint8Array ? reply : Uint8Array.from(reply as unknown as number[]);
    if (bytes.length === 0) throw new Error(`${label}下载失败: 空数据`);
    return bytes;
  }
  try {
    return await fetchMediaBytes(source, label);
  } catch {
    return await fetchProxiedMedia(source);
  }
}

async function saveToMass(source: string, bytesLabel: string, name: string): Promise<string> {
  const bytes = await mediaBytes(source, bytesLabel);
  const written = await saveFile(rootOf(), MASS_CATEGORY, name, bytes);
  bumpGallery();
  return written;
}

export async function saveClipToMass(source: string, label: string, name?: string) {
  if (!rootOf()) throw new Error('当前项目未选择本地目录，无法保存视频');
  const file = name || videoAssetFileName('clip', stamp(), label, videoExtensionOf(source));
  const path = await saveToMass(source, '视频', file);
  return { path, url: await displayUrlOfPath(path) };
}

export async function saveAudioToMass(source: string, label: string, name?: string) {
  if (!rootOf()) throw new Error('当前项目未选择本地目录，无法保存口播音频');
  const file = name || videoAssetFileName('narration', stamp(), label, audioExtensionOf(source));
  const path = await saveToMass(source, '音频', file);
  return { path, url: await displayUrlOfPath(path) };
}

export async function saveKeyframeToMass(source: string, label: string, name?: string): Promise<string> {
  if (!rootOf()) throw new Error('当前项目未选择本地目录，无法保存分镜图');
  const file = name || videoAssetFileName('keyframe', stamp(), label, imageExtensionOf(source));
  return saveToMass(source, '图片', file);
}

/** A saved shop file as a data URL; '' when it cannot be read. */
export async function readLocalAsDataUrl(path: string): Promise<string> {
  if (!path || !rootOf()) return '';
  try {
    const url = await displayUrlOfPath(path);
    if (!url) return '';
    const blob = await (await fetch(url)).blob();
    return await readFileAsDataUrl(blob);
  } catch {
    return '';
  }
}

export function videoSetContext(): VideoSetContext | null {
  const s = shop();
  if (!s?.rootPath) return null;
  const p = pv();
  return {
    root: s.rootPath,
    shopName: s.name,
    source: {
      mode: p.mode,
      ratio: p.ratio,
      resolution: p.resolution,
      totalDuration: String(p.totalDuration),
      modelName: modelNameOfId(p.selectedVideoModel),
    },
    inputs: { product: p.productImages, reference: p.refImages },
    readImage: (address) => mediaBytes(address, '图片'),
    onWritten: bumpGallery,
  };
}

export const recordStatus = (...args: Parameters<typeof updateVideoSetStatus>) =>
  updateVideoSetStatus(args[0], args[1], args[2], args[3], args[4], args[5], bumpGallery);
