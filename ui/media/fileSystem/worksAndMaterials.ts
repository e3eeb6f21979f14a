// Pictures of an address saved into the works and materials categories of the shop.
import type { PngMetadata } from '@core/image/metadataStore';
import { materialFileName, workFileName } from '@core/shop/fileNames';
import { saveMaterial, saveWork } from '@core/shop/projectFs';
import { downloadFile } from './download';
import { extensionOfBytes } from './formats';
import { asPng, recordedMetadata, withMetadata } from './prepareImage';

/** Bytes stored unchanged in a materials category as "material_" + milliseconds. */
export const storeMaterial = (root: string, category: string, bytes: Uint8Array) =>
  saveMaterial(root, category, materialFileName(extensionOfBytes(bytes)), bytes);

/** Bytes stored unchanged in a works category as "work_" + milliseconds. */
export const storeWork = (root: string, category: string, bytes: Uint8Array) =>
  saveWork(root, category, workFileName(extensionOfBytes(bytes)), bytes);

const categoryWithSub = (category: string, subFolder?: string) =>
  subFolder ? `${category.replace(/\/+$/, '')}/${subFolder.replace(/^\/+/, '')}` : category;

/** Saves the picture of an address unchanged into a materials category (or its sub-folder). */
export async function saveToMaterial(
  root: string,
  address: string,
  category: string,
  subFolder?: string,
): Promise<string> {
  return storeMaterial(root, categoryWithSub(category, subFolder), await downloadFile(address));
}

/** Saves the picture of an address as PNG (with its metadata when given) into a works category. */
export async function saveToWork(
  root: string,
  address: string,
  category: string,
  subFolder?: string,
  metadata?: PngMetadata,
): Promise<string> {
  const prepared = await asPng(await downloadFile(address), 'saveToWork');
  const bytes = withMetadata(prepared, recordedMetadata(metadata));
  return storeWork(root, categoryWithSub(category, subFolder), bytes);
}

/** The picture of an address unchanged into a materials category. */
export async function downloadToMaterial(root: string, address: string, category: string): Promise<string> {
  return storeMaterial(root, category, await downloadFile(address));
}

/** The picture of an address unchanged into a works category. */
export async function downloadToWork(root: string, address: string, category: string): Promise<string> {
  return storeWork(root, category, await downloadFile(address));
}
