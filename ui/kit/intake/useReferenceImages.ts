// A page's list of reference entries with the intake behind it.
import { useCallback, useState } from 'react';
import { showToast } from '@core/tasks/taskToast';
import {
  uploadReferenceImage,
  uploadReferenceImageBatch,
  type IntakeResult,
  type ReferenceImageEntry,
  type ReferenceRole,
} from './referenceUpload';

export interface ReferenceImagesApi {
  images: ReferenceImageEntry[];
  uploading: boolean;
  uploadImage(file: Blob, role?: ReferenceRole | string): Promise<IntakeResult>;
  uploadImages(files: readonly Blob[], role?: ReferenceRole | string): Promise<IntakeResult[]>;
  removeImage(id: string): void;
  updateImage(id: string, changes: Partial<ReferenceImageEntry>): void;
  clearImages(): void;
  setImages(list: ReferenceImageEntry[] | ((current: ReferenceImageEntry[]) => ReferenceImageEntry[])): void;
}

export function useReferenceImages(initial: ReferenceImageEntry[] = []): ReferenceImagesApi {
  const [images, setImages] = useState<ReferenceImageEntry[]>(initial);
  const [uploading, setUploading] = useState(false);

  const uploadImage = useCallback(async (file: Blob, role: ReferenceRole | string = 'style') => {
    setUploading(true);
    try {
      const result = await uploadReferenceImage(file, role);
      if (result.success && result.image) {
        const entry = result.image;
        setImages((list) => [...list, entry]);
      } else if (result.error) {
        showToast('error', '上传失败: ' + result.error);
      }
      return result;
    } finally {
      setUploading(false);
    }
  }, []);

  const uploadImages = useCallback(async (files: readonly Blob[], role: ReferenceRole | string = 'style') => {
    setUploading(true);
    try {
      const results = await uploadReferenceImageBatch(files, role);
      const added = results.filter((r) => r.success && r.image).map((r) => r.image!);
      if (added.length > 0) setImages((list) => [...list, ...added]);
      const failed = results.length - added.length;
      if (failed > 0) showToast('warning', failed + ' 个文件上传失败');
      return results;
    } finally {
      setUploading(false);
    }
  }, []);

  const removeImage = useCallback((id: string) => setImages((list) => list.filter((e) => e.id !== id)), []);
  const updateImage = useCallback(
    (id: string, changes: Partial<ReferenceImageEntry>) =>
      setImages((list) => list.map((e) => (e.id === id ? { ...e, ...changes } : e))),
    [],
  );
  const clearImages = useCallback(() => setImages([]), []);

  return { images, uploading, uploadImage, uploadImages, removeImage, updateImage, clearImages, setImages };
}
