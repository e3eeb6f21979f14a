// The gallery panel's tools that live in higher rooms (inpainting, white background, resolution
// conversion): the panel defines their slots here and the rooms that build them fill the slots from their
// manifests. An empty slot leaves its menu entries disabled (or hidden, for the conversion), as for a page
// that passes no handler.
import type { ComponentType } from 'react';
import { defineSlot } from '@core/app/slot';
import type { GalleryItem } from '../fileSystem/listImages';
import type { ResolutionPreset, ResolutionSize } from './galleryContextMenu';

export interface GalleryInpaintDialogProps {
  open: boolean;
  imageUrl: string;
  originalFilePath: string;
  rootPath: string;
  onCancel: () => void;
  /** A repainted picture was saved. */
  onSaved: () => void;
}

export interface GalleryWhiteBgDialogProps {
  visible: boolean;
  image?: GalleryItem | null;
  batchImages?: GalleryItem[];
  silent: boolean;
  rootPath: string;
  onCancel: () => void;
  onSuccess: () => void;
}

export interface CropBox {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface CustomResolutionDialogProps {
  open: boolean;
  imageUrl: string;
  imageName: string;
  onCancel: () => void;
  onConfirm: (choice: { crop: CropBox; target: ResolutionSize }) => void;
}

export interface GalleryResolutionTools {
  presets: readonly ResolutionPreset[];
  /** The picture at the size, cover-cropped (keep-short-edge) or fitted on black, as PNG bytes. */
  fitToPng(url: string, size: ResolutionSize, keepShortEdge: boolean): Promise<Uint8Array>;
  /** The crop box of the picture scaled to the target, as PNG bytes. */
  cropToPng(url: string, crop: CropBox, target: ResolutionSize): Promise<Uint8Array>;
  CustomDialog: ComponentType<CustomResolutionDialogProps>;
}

export const galleryInpaintSlot =
  defineSlot<() => Promise<ComponentType<GalleryInpaintDialogProps>>>('galleryInpaint');
export const galleryWhiteBgSlot =
  defineSlot<() => Promise<ComponentType<GalleryWhiteBgDialogProps>>>('galleryWhiteBg');
export const galleryResolutionSlot = defineSlot<() => Promise<GalleryResolutionTools>>('galleryResolution');
