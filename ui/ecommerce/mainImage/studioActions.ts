// What the studio does outside any one render: taking in a product photo, running the analysis and
// applying what follows from it. Everything writes into the studio's store, so work that ends after the
// page has unmounted still lands; a reply meant for a photo that is no longer shown is dropped.

import { create } from 'zustand';
import { analyzeImage } from '@kit/analysis';
import type { ImageAnalysisResult } from '@kit/analysis/imageAnalysis';
import { uploadReferenceImage } from '@kit/intake';
import { sessionStore } from '@core/session/storage';
import { normalizeToPersistableUrl } from '@core/shop/stagingImageStore';
import { showToast } from '@core/tasks/taskToast';
import { buildAnalysisPrompt, readAnalysisAnswer } from './analysisText';
import { deriveDirectorSettings } from './director';
import { analysisSellingPoints } from './sellingPoints';
import { EXTERNAL_IMAGE_KEY, MAIN_IMAGE_PAGE_KEY, useMainImageStore, type ProductImage } from './state';
import { applyTypographyPreset, pickBrandDna } from './styleVocabulary';
import { errorMessageText } from '@core/service/errors';

/** The studio's passing flags and the external image URL: not persisted, but outliving one mount. */
interface StudioActivity {
  analysing: boolean;
  processing: boolean;
  externalImageUrl: string | null;
}

export const useStudioActivity = create<StudioActivity>()(() => ({
  analysing: false,
  processing: false,
  externalImageUrl: sessionStore.get(EXTERNAL_IMAGE_KEY),
}));

/** Sets or clears the gallery image URL, mirrored in the session key (removed when cleared). */
export function setExternalImageUrl(url: string | null): void {
  if (url) sessionStore.set(EXTERNAL_IMAGE_KEY, url);
  else sessionStore.remove(EXTERNAL_IMAGE_KEY);
  useStudioActivity.setState({ externalImageUrl: url || null });
}

const sameImage = (a: ProductImage | null, b: ProductImage | null) =>
  a === b || (a !== null && b !== null && a.id === b.id && a.url === b.url);

/** Brand style, typography and director settings that follow an analysis. */
export function applyDerivedSettings(analysis: ImageAnalysisResult): void {
  const store = useMainImageStore.getState();
  const brandDNA = pickBrandDna(analysis);
  store.patchStrategy((s) => ({
    director: deriveDirectorSettings(analysis),
    brandDNA: brandDNA ?? s.brandDNA,
  }));
  store.setMembers({
    fontConfig: applyTypographyPreset(useMainImageStore.getState().fontConfig, analysis.category),
  });
}

type AnalysisListener = (analysis: ImageAnalysisResult, sellingPoints: string[]) => void;
const analysisListeners = new Set<AnalysisListener>();

/** Called after every completed analysis (the briefs are rebuilt from it); returns the unsubscribe. */
export function onAnalysisComplete(listener: AnalysisListener): () => void {
  analysisListeners.add(listener);
  return () => analysisListeners.delete(listener);
}

/**
 * The analysis of the shown photo. The selling points empty at the start and come back on failure; the
 * previous analysis stays on failure. A reply that arrives after the photo was replaced or removed is
 * dropped.
 */
export async function runProductAnalysis(analyze: typeof analyzeImage = analyzeImage): Promise<void> {
  const { product, output, patchProduct } = useMainImageStore.getState();
  const image = product.image;
  if (!image?.url) {
    showToast('warning', '请先上传商品图');
    return;
  }
  const previousPoints = product.sellingPoints;
  patchProduct({ sellingPoints: [] });
  useStudioActivity.setState({ analysing: true });
  const stillShown = () => sameImage(useMainImageStore.getState().product.image, image);
  try {
    const parsed = await analyze({
      imageUrl: image.url,
      model: product.analysisModel || undefined,
      prompt: buildAnalysisPrompt(output.userPrompt),
    });
    if (!stillShown()) return;
    const analysis = readAnalysisAnswer(parsed.raw);
    const sellingPoints = analysisSellingPoints(analysis.sellingPoints);
    useMainImageStore.getState().patchProduct({ analysis, sellingPoints });
    applyDerivedSettings(analysis);
    for (const listener of analysisListeners) listener(analysis, sellingPoints);
    showToast('success', `商品分析完成，已提取 ${sellingPoints.length} 个核心卖点`);
  } catch (e) {
    if (!stillShown()) return;
    useMainImageStore
      .getState()
      .patchProduct((p) => (p.sellingPoints.length === 0 ? { sellingPoints: previousPoints } : {}));
    showToast('error', errorMessageText(e, '分析失败'));
  } finally {
    useStudioActivity.setState({ analysing: false });
  }
}

let intakeSequence = 0;

/**
 * A picked or dropped file becomes the product photo: made upright, staged in the shop's staging folder,
 * the analysis and selling points cleared, the gallery image forgotten. A newer intake outdates this one.
 */
export async function takeInProductFile(file: File, root: string | null | undefined): Promise<void> {
  if (!file.type.startsWith('image/')) {
    showToast('warning', '请选择图片文件');
    return;
  }
  const sequence = ++intakeSequence;
  useStudioActivity.setState({ processing: true });
  try {
    const reply = await uploadReferenceImage(file, 'product');
    if (!reply.success || !reply.image) throw new Error(reply.error || '图片处理失败');
    const url = await normalizeToPersistableUrl(reply.image.url, file, root, MAIN_IMAGE_PAGE_KEY);
    if (sequence !== intakeSequence) return;
    const { id, name, weight } = reply.image;
    setExternalImageUrl(null);
    useMainImageStore.getState().patchProduct({
      image: { id, name, url, type: 'product', weight },
      analysis: null,
      sellingPoints: [],
    });
    showToast('success', '商品图已载入');
  } catch (e) {
    if (sequence === intakeSequence) showToast('error', errorMessageText(e, '上传失败'));
  } finally {
    if (sequence === intakeSequence) useStudioActivity.setState({ processing: false });
  }
}

/** "×" on the photo: photo, analysis and selling points cleared, the gallery image forgotten. */
export function removeProductImage(): void {
  intakeSequence++;
  useStudioActivity.setState({ processing: false });
  setExternalImageUrl(null);
  useMainImageStore.getState().patchProduct({ image: null, analysis: null, sellingPoints: [] });
}

export const DROP_FETCH_TIMEOUT_MS = 15000;
export const DROP_FETCH_MAX_BYTES = 30 * 1024 * 1024;

/** The http(s) lines of a dropped uri-list or text; comments, blanks and every other scheme skipped. */
export function droppedUrls(text: string): string[] {
  return text
    .split(/\r?\n/)
    .map((l) => l.trim())
    .filter((l) => l !== '' && !l.startsWith('#') && /^https?:\/\//i.test(l));
}

/** A dropped address fetched with a time-out and a size cap; null unless the body is an image. */
export async function fetchDroppedImage(url: string, fetcher: typeof fetch = fetch): Promise<File | null> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), DROP_FETCH_TIMEOUT_MS);
  try {
    const response = await fetcher(url, { signal: controller.signal, credentials: 'omit' });
    if (!response.ok) return null;
    const type = (response.headers.get('content-type') ?? '').split(';')[0].trim().toLowerCase();
    if (!type.startsWith('image/')) return null;
    const declared = Number(response.headers.get('content-length') ?? '0');
    if (declared > DROP_FETCH_MAX_BYTES) return null;
    const body = await readCapped(response, controller);
    if (!body) return null;
    const name = new URL(url).pathname.split('/').pop() || 'image';
    return new File([body], name, { type });
  } catch {
    return null;
  } finally {
    clearTimeout(timer);
  }
}

async function readCapped(response: Response, controller: AbortController): Promise<Blob | null> {
  const reader = response.body?.getReader();
  if (!reader) {
    const blob = await response.blob();
    return blob.size > DROP_FETCH_MAX_BYTES ? null : blob;
  }
  const chunks: Uint8Array[] = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.byteLength;
    if (size > DROP_FETCH_MAX_BYTES) {
      controller.abort();
      return null;
    }
    chunks.push(value);
  }
  return new Blob(chunks as BlobPart[]);
}

/** A drop on the card: the first image file, else every fetched image of the dropped addresses. */
export async function takeInDrop(
  data: Pick<DataTransfer, 'files' | 'getData'>,
  root: string | null | undefined,
  fetcher: typeof fetch = fetch,
): Promise<void> {
  const files = Array.from(data.files ?? []).filter((f) => f.type.startsWith('image/'));
  if (files.length > 0) {
    await takeInProductFile(files[0], root);
    return;
  }
  const text = data.getData('text/uri-list') || data.getData('text/plain') || '';
  await Promise.all(
    droppedUrls(text).map(async (url) => {
      const file = await fetchDroppedImage(url, fetcher);
      if (file) await takeInProductFile(file, root);
    }),
  );
}

let externalSequence = 0;

/**
 * The gallery image: its URL made persistable and set as the product photo, the analysis and selling
 * points kept. A normalisation outdated by a newer one or by the unmount (`isCurrent`) is dropped.
 */
export async function adoptExternalImage(
  url: string,
  root: string | null | undefined,
  isCurrent: () => boolean = () => true,
): Promise<void> {
  const sequence = ++externalSequence;
  const persistable = await normalizeToPersistableUrl(url, null, root, MAIN_IMAGE_PAGE_KEY);
  if (sequence !== externalSequence || !isCurrent()) return;
  if (useStudioActivity.getState().externalImageUrl !== url) return;
  useMainImageStore.getState().patchProduct({
    image: { id: 'gallery-' + Date.now(), url: persistable, type: 'product', weight: 1 },
  });
}
