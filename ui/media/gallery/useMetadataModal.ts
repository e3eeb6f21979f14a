// The metadata dialog's reading: the record's settings (the local record, the file's own chunks, else the
// service in a plain browser) and its picture, read while the dialog is open on a record.
import { useEffect, useState } from 'react';
import { isDesktopShell } from '@core/host';
import { readImageMetadata, toPngMetadata, type PngMetadata } from '@core/image/metadataStore';
import { readPngTextChunks } from '@core/shop/projectFs';
import { resolveProjectFileLocation } from '../fileSystem/fileLocation';
import type { GalleryItem } from '../fileSystem/listImages';
import { readPngMetadata } from '../fileSystem/pngText';
import { readPngMetadataOnService } from './api';
import { fileOfRecord } from './galleryActions';
import { recordUrl } from './galleryContextMenu';

/** Whether the metadata holds any value that is not empty. */
export const hasAny = (m: PngMetadata | null | undefined) =>
  !!m && Object.values(m).some((v) => v !== undefined && v !== null && String(v) !== '');

/** The record's metadata, first success wins: the local record, the file's own chunks, the service (browser only). */
export async function loadRecordMetadata(image: GalleryItem, rootPath: string): Promise<PngMetadata | null> {
  const file = fileOfRecord(image);
  const keys = [
    image.localPath,
    resolveProjectFileLocation(rootPath, image),
    `${file.category}/${file.name}`,
  ];
  for (const key of keys) {
    if (!key) continue;
    const stored = readImageMetadata(key);
    if (stored && hasAny(toPngMetadata(stored))) return toPngMetadata(stored);
  }
  try {
    // The chunks only: a large picture's data is not read for its settings.
    const bytes = await readPngTextChunks(
      image.tab === 'other' ? image.category : rootPath,
      image.tab === 'other' ? (image.subPath ?? '') : file.category,
      file.name,
    );
    if (bytes.length > 8 && bytes[0] === 137 && bytes[1] === 80) {
      const fromFile = readPngMetadata(bytes);
      if (hasAny(fromFile)) return fromFile;
    }
  } catch (e) {
    console.warn('[MetadataModal] 本地直读 PNG 元数据失败，降级后端读取:', e);
  }
  // The service cannot read the desktop's disk: asking it to open a local path is left out in the host.
  if (isDesktopShell()) return null;
  const reply = await readPngMetadataOnService(rootPath, file.category, file.name);
  return reply?.success && hasAny(reply.data) ? (reply.data as PngMetadata) : null;
}

/** What the open dialog shows: nothing while the record's reading is under way, then its settings and picture. */
export function useMetadataModal(visible: boolean, image: GalleryItem | null, rootPath: string) {
  const [read, setRead] = useState<{
    image: GalleryItem | null;
    metadata: PngMetadata | null;
    picture: string;
  }>({
    image: null,
    metadata: null,
    picture: '',
  });
  useEffect(() => {
    if (!visible || !image) return;
    let live = true;
    Promise.all([
      recordUrl(image),
      loadRecordMetadata(image, rootPath).catch((e) => {
        console.warn('[MetadataModal] 读取元数据失败:', e);
        return null;
      }),
    ]).then(([picture, metadata]) => live && setRead({ image, metadata, picture }));
    return () => {
      live = false;
    };
  }, [visible, image, rootPath]);
  const loading = read.image !== image;
  return {
    loading,
    metadata: loading ? null : read.metadata,
    picture: loading ? '' : read.picture,
  };
}
