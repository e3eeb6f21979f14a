// Generation metadata of saved images that cannot carry it inside the file (JPEG results) or that a page wants
// to find quickly: one record per image path in local storage.

import { localStore } from '@core/session/storage';

const STORAGE_KEY = 'amq_image_metadata';

/** The metadata fields a saved PNG carries as text chunks. */
export interface PngMetadata {
  prompt?: string;
  negative_prompt?: string;
  model?: string;
  size?: string;
  seed?: number | string;
  steps?: number | string;
  cfg_scale?: number | string;
  sampler?: string;
  software?: string;
  description?: string;
  [field: string]: unknown;
}

export interface ImageMetadataRecord extends PngMetadata {
  imagePath: string;
  savedAt: number;
}

type MetadataMap = Record<string, ImageMetadataRecord>;

function readMap(): MetadataMap {
  const parsed = localStore.getJson(STORAGE_KEY);
  return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as MetadataMap) : {};
}

function writeMap(map: MetadataMap): void {
  // Storage full: the record is simply not kept.
  localStore.setJson(STORAGE_KEY, map);
}

export function saveImageMetadata(imagePath: string, metadata: PngMetadata): void {
  const map = readMap();
  map[imagePath] = { ...metadata, imagePath, savedAt: Date.now() };
  writeMap(map);
}

export function readImageMetadata(imagePath: string): ImageMetadataRecord | null {
  const map = readMap();
  return Object.prototype.hasOwnProperty.call(map, imagePath) ? map[imagePath] : null;
}

export function deleteImageMetadata(imagePath: string): void {
  const map = readMap();
  delete map[imagePath];
  writeMap(map);
}

export function deleteMetadataByPrefix(prefix: string): void {
  const map = readMap();
  const doomed = Object.keys(map).filter((path) => path.startsWith(prefix));
  if (doomed.length === 0) return;
  for (const path of doomed) delete map[path];
  writeMap(map);
}

const PNG_FIELDS = [
  'prompt',
  'negative_prompt',
  'model',
  'size',
  'seed',
  'steps',
  'cfg_scale',
  'sampler',
  'software',
  'description',
] as const;

export function toPngMetadata(record: PngMetadata): PngMetadata {
  const out: Record<string, unknown> = {};
  for (const field of PNG_FIELDS) if (record[field] !== undefined) out[field] = record[field];
  return out as PngMetadata;
}
