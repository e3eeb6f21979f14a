// The slot through which the global poller saves finished drawings into the shop's gallery: the media
// library fills it (its manifest), so the task runtime never imports the media library.
import { defineSlot } from '@core/app/slot';

export interface GallerySaveOptions {
  rootPath: string;
  /** Image addresses, data URLs or bytes. */
  inputs: Array<string | Uint8Array | number[]>;
  route?: string;
  /** A gallery folder id (also one outside the registry); wins over the route's folder. */
  subDir?: string;
  metadata?: Record<string, string | number | boolean | undefined | null>;
}

/** Saves the inputs one after another and answers the saved paths (a failed input is left out). */
export type GallerySaver = (options: GallerySaveOptions) => Promise<string[]>;

/** Filled with a loader, so the saver's code arrives with its first use. */
export const gallerySaverSlot = defineSlot<() => Promise<GallerySaver>>('gallerySaver');
