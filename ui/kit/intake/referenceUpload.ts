// Reference-image intake: a picked, dropped or pasted image file becomes a reference entry holding an upright
// PNG data URL within the reference-image limits. Nothing is uploaded here: the data URL travels in the
// request and the task submission uploads it.
import { fileToPngDataUrl, normalizeReferenceImageWithExif } from '@core/image/imageExif';
import { trackPictureIntake } from '@core/image/pictureIntake';
import type { ReferenceImage } from '@core/session/store';
import { randomBase36 } from '@core/shop/fileNames';
import {
  ImageConstraintError,
  describeNormalizationFailure,
  describeNormalizationResult,
} from '@core/tasks/referenceImageNormalizer';
import { showToast } from '@core/tasks/taskToast';

export type ReferenceRole = 'product' | 'composition' | 'style';

/** A reference entry of a page: the shared reference shape with the file's name and the fallback mark. */
export interface ReferenceImageEntry extends Omit<ReferenceImage, 'rawMatch'> {
  name: string;
  fallback: boolean;
  rawMatch?: string;
}

export interface IntakeResult {
  success: boolean;
  image?: ReferenceImageEntry;
  error?: string;
}

/** How reference images go into a task's extra data under `reference_images`. */
export interface ReferenceImagePayload {
  url: string;
  type: ReferenceRole | string;
  weight: number;
}

export const DEFAULT_REFERENCE_WEIGHT = 0.7;

export function newReferenceId(): string {
  return 'ref_' + Date.now() + '_' + randomBase36(9);
}

const fileName = (file: Blob) => (typeof (file as File).name === 'string' ? (file as File).name : '');

/**
 * One file to one entry: drawn upright, encoded as PNG and brought within the limits; a toast says when it
 * was changed, and a failure shows its reason. The `options` a caller may pass ({prefix}) are not used.
 */
export async function uploadReferenceImage(
  file: Blob,
  role: ReferenceRole | string = 'style',
  _options?: { prefix?: string },
): Promise<IntakeResult> {
  const id = newReferenceId();
  const name = fileName(file);
  try {
    // Counted while it runs: the shell shows its busy sign while a large picture is prepared.
    const normalized = await trackPictureIntake(() => normalizeReferenceImageWithExif(file));
    // Said when the picture's size changed, or its file size in the figures the message shows: a
    // re-encoding of a small picture ("原始 0.0MB，重新编码后 0.0MB") is nothing the seller needs to hear of.
    const shownMb = (bytes: number) => (bytes / 1024 / 1024).toFixed(1);
    if (
      normalized.resized &&
      (normalized.width !== normalized.originalWidth ||
        normalized.height !== normalized.originalHeight ||
        shownMb(normalized.bytes) !== shownMb(normalized.originalBytes))
    ) {
      showToast(
        'info',
        describeNormalizationResult(
          {
            name: name || undefined,
            width: normalized.originalWidth,
            height: normalized.originalHeight,
            bytes: normalized.originalBytes,
          },
          { width: normalized.width, height: normalized.height, bytes: normalized.bytes },
        ),
      );
    }
    return {
      success: true,
      image: {
        id,
        url: normalized.dataUrl,
        name,
        type: role,
        weight: DEFAULT_REFERENCE_WEIGHT,
        fallback: false,
      },
    };
  } catch (e) {
    const error =
      e instanceof ImageConstraintError
        ? e
        : new ImageConstraintError('read-failed', (e instanceof Error && e.message) || '图片处理失败');
    if (name) error.fileName = name;
    showToast('error', describeNormalizationFailure(error));
    return { success: false, error: error.message };
  }
}

/**
 * A picked, dropped or pasted picture file as an upright PNG data URL (longest edge within `limit`, 0 for
 * none), counted as an intake while it is prepared, so the shell shows its busy sign meanwhile.
 */
export function readPictureFile(file: Blob, limit = 0): Promise<string> {
  return trackPictureIntake(() => fileToPngDataUrl(file, limit));
}

/** Any intake work of a page (reading, drawing, staging a picture), counted while it runs. */
export const trackIntake = trackPictureIntake;

/** The files one after the other; the results in input order. */
export async function uploadReferenceImageBatch(
  files: readonly Blob[],
  role: ReferenceRole | string = 'style',
): Promise<IntakeResult[]> {
  const results: IntakeResult[] = [];
  for (const file of files) results.push(await uploadReferenceImage(file, role));
  return results;
}

/** At most `concurrency` intakes at once; the results in the order they finish. */
export async function uploadReferenceImageBatchParallel(
  files: readonly Blob[],
  role: ReferenceRole | string = 'style',
  concurrency = 3,
): Promise<IntakeResult[]> {
  const results: IntakeResult[] = [];
  let next = 0;
  const lane = async () => {
    while (next < files.length) {
      const file = files[next++];
      results.push(await uploadReferenceImage(file, role));
    }
  };
  const lanes = Math.max(1, Math.min(Math.floor(concurrency) || 1, files.length));
  await Promise.all(Array.from({ length: lanes }, lane));
  return results;
}

export function extractImageUrls(entries: ReadonlyArray<{ url?: string }>): string[] {
  return entries.map((e) => e?.url).filter((u): u is string => typeof u === 'string' && u !== '');
}

export function buildReferenceImagesPayload(
  entries: ReadonlyArray<{ url?: string; type?: string; weight?: number }>,
): ReferenceImagePayload[] {
  return entries
    .filter((e) => e && typeof e.url === 'string' && e.url !== '')
    .map((e) => ({
      url: e.url!,
      type: e.type || 'style',
      weight: e.weight ? e.weight : DEFAULT_REFERENCE_WEIGHT,
    }));
}

export function hasFallbackImages(entries: ReadonlyArray<{ fallback?: boolean }>): boolean {
  return entries.some((e) => e?.fallback === true);
}
