// One picture of a simple tool page with its result: taken from a file (converted to PNG, staged in the
// shop) or from the gallery, both kept in session storage under the page's keys (never a blob: address).
import { useState } from 'react';
import { fileToPngDataUrl } from '@core/image/imageExif';
import { trackIntake } from '@kit/intake';
import { sessionStore } from '@core/session/storage';
import { useStore } from '@core/session/store';
import { normalizeToPersistableUrl } from '@core/shop/stagingImageStore';
import { pageReset } from '@core/shop/usePageMemory';

const keepable = (u: string | null) => (u && !u.startsWith('blob:') ? u : null);

function write(key: string, value: string | null): void {
  const v = keepable(value);
  if (v) sessionStore.set(key, v);
  else sessionStore.remove(key);
}

export function useToolImage(pageKey: string) {
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  const imageKey = pageKey + ':originalImage';
  const resultKey = pageKey + ':resultImage';
  const [image, setImageState] = useState<string | null>(() => sessionStore.get(imageKey));
  const [result, setResultState] = useState<string | null>(() => sessionStore.get(resultKey));
  const setImage = (v: string | null) => {
    setImageState(v);
    write(imageKey, v);
  };
  const setResult = (v: string | null) => {
    setResultState(v);
    write(resultKey, v);
  };
  /** A picked or dropped file: PNG at most 2048 on the longest edge, staged; clears the result. */
  const takeFile = (file: File) =>
    trackIntake(async () => {
      const dataUrl = await fileToPngDataUrl(file, 2048);
      const url = await normalizeToPersistableUrl(dataUrl, file, root, pageKey);
      setImage(url);
      setResult(null);
    });
  /** A gallery picture, staged with no file (kept as it is). */
  const takeUrl = async (url: string) => {
    setImage(await normalizeToPersistableUrl(url, null, root, pageKey));
    setResult(null);
  };
  const reset = () => {
    setImage(null);
    setResult(null);
  };
  /** The page starts again: no picture, no result, and its page memory forgotten. */
  const resetPage = () => {
    reset();
    pageReset({ pageKeys: [pageKey], sessionKeys: [imageKey, resultKey] });
  };
  return {
    root,
    image,
    result,
    setImage,
    setResult,
    takeFile,
    takeUrl,
    reset,
    resetPage,
    keys: [imageKey, resultKey],
  };
}
