// The custom resolution dialog of one record, opened once the record's address is read.
import { createElement, useEffect, useState } from 'react';
import { showToast } from '@core/tasks/taskToast';
import type { GalleryItem } from '../fileSystem/listImages';
import { recordUrl, type ResolutionSize } from './galleryContextMenu';
import type { CropBox, GalleryResolutionTools } from './toolSlots';

export function CustomResolution({
  record,
  tools,
  onDone,
  onConvert,
}: {
  record: GalleryItem;
  tools: GalleryResolutionTools;
  onDone: () => void;
  onConvert: (record: GalleryItem, crop: CropBox, target: ResolutionSize) => Promise<void>;
}) {
  const [url, setUrl] = useState('');
  useEffect(() => {
    let live = true;
    void recordUrl(record).then((u) => {
      if (!live) return;
      if (!u) {
        showToast('warning', '无法读取原图');
        onDone();
      } else setUrl(u);
    });
    return () => {
      live = false;
    };
  }, [record, onDone]);
  if (!url) return null;
  return createElement(tools.CustomDialog, {
    open: true,
    imageUrl: url,
    imageName: record.name,
    onCancel: onDone,
    onConfirm: ({ crop, target }: { crop: CropBox; target: ResolutionSize }) => {
      onDone();
      void onConvert(record, crop, target);
    },
  });
}
