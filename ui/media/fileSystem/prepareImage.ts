// The bytes a save writes: the picture as PNG (re-encoded when it is of another known format) with its
// settings as PNG text, or its own bytes where it cannot become a PNG.
import { canonicalModelName } from '@core/catalogue/models-config';
import type { PngMetadata } from '@core/image/metadataStore';
import { downloadFile } from './download';
import { imageFormat, toBytes } from './formats';
import { addImageMetadata } from './pngText';
import { convertToPng } from './toPng';

export const MISSING_IMAGE_TEXT = '[fs.saveImage] 必须提供 imageData 或 imageUrl';

export type ImageBytes = Uint8Array | number[] | ArrayBuffer;

export interface Prepared {
  bytes: Uint8Array;
  png: boolean;
}

/** The bytes as PNG: PNG and bytes of no known format pass as they are; others are re-encoded. */
export async function asPng(bytes: Uint8Array, tag: string): Promise<Prepared> {
  const format = imageFormat(bytes);
  if (format === 'png' || format === null) return { bytes, png: true };
  try {
    return { bytes: await convertToPng(bytes), png: true };
  } catch (e) {
    console.warn(`[${tag}] 转 PNG 失败，保留原格式:`, e);
    return { bytes, png: false };
  }
}

/**
 * The settings as a saved picture records them: its model by the catalogue's model name, whichever key the
 * page holds (a selector's catalogue id, an alias), so every page names a model alike; a model the
 * catalogue does not know keeps its text.
 */
export function recordedMetadata(metadata: PngMetadata | undefined): PngMetadata | undefined {
  if (!metadata || metadata.model === undefined || metadata.model === null || metadata.model === '')
    return metadata;
  return { ...metadata, model: canonicalModelName(metadata.model) ?? metadata.model };
}

export function withMetadata(prepared: Prepared, metadata: PngMetadata | undefined): Uint8Array {
  if (!metadata || !prepared.png) return prepared.bytes;
  try {
    return addImageMetadata(prepared.bytes, metadata);
  } catch (e) {
    console.warn('[saveImage] 写入 PNG 元数据失败，继续保存原图:', e);
    return prepared.bytes;
  }
}

export async function imageBytes(options: {
  imageData?: ImageBytes;
  imageUrl?: string;
}): Promise<Uint8Array> {
  if (options.imageData !== undefined && options.imageData !== null) {
    const bytes = toBytes(options.imageData);
    if (bytes) return bytes;
  }
  if (options.imageUrl) return downloadFile(options.imageUrl);
  throw new Error(MISSING_IMAGE_TEXT);
}
