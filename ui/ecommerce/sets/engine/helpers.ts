// Small helpers of the set engine: task ids as text, group ids, file names, error texts, Base64 results.
import type { PollResult } from '@core/tasks/pollTask';
import type { Fetched } from './types';
import { setGroupId } from '@core/shop/fileNames';

export const idText = (id: unknown): string =>
  id === undefined || id === null ? '' : typeof id === 'number' ? String(id) : String(id).trim();

export const makeGroupId = (prefix: string, now = Date.now()): string => setGroupId(prefix, now);

/** Group ids as they reach the page from outside (an address): letters, digits, "-" and "_" only. */
export const isSafeGroupId = (id: unknown): id is string =>
  typeof id === 'string' && /^[A-Za-z0-9_-]{1,120}$/.test(id);

/** The part of a file name after its last slash or backslash. */
export const baseName = (name: unknown): string =>
  String(name ?? '')
    .split(/[\\/]/)
    .pop() ?? '';

export const isHttp = (url: string) => /^https?:\/\//i.test(url);

function base64Bytes(text: string): Uint8Array {
  const b64 = text.startsWith('data:') ? text.slice(text.indexOf(',') + 1) : text;
  const bin = atob(b64);
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}

const blobUrlOf = (bytes: Uint8Array) => {
  try {
    return URL.createObjectURL(new Blob([bytes as BlobPart], { type: 'image/png' }));
  } catch {
    return '';
  }
};

/** Downloaded or decoded bytes, shown from a blob address. */
export const fetchedFromBytes = (bytes: Uint8Array): Fetched => ({ bytes, display: blobUrlOf(bytes) });

/** A Base64 result (a data address or bare Base64) as bytes shown from a blob address. */
export const fetchedFromBase64 = (text: string): Fetched => fetchedFromBytes(base64Bytes(text));

/** The first result of a wait: an image address, else the first Base64 text as a PNG data address. */
export function firstResult(result: PollResult): { url?: string; base64?: string } {
  const url = result.imageUrls?.find((u) => typeof u === 'string' && u !== '');
  const b64 = result.base64Data?.find((b) => typeof b === 'string' && b !== '');
  const base64 = b64 ? (b64.startsWith('data:') ? b64 : `data:image/png;base64,${b64}`) : undefined;
  return { url, base64 };
}

/** An error text of the service that asks for points. */
export const isPointsError = (message: string) => /积分不足|Insufficient points/i.test(message);
