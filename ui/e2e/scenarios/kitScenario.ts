// Runs in a real web view (browser or desktop host): a sideways phone photo (a JPEG tagged with EXIF
// orientation 6) goes through the reference intake, becomes the product image of a 3:4 2K drawing submitted
// to the stand-in, and the finished picture is saved into the shop's gallery folder. In a browser the shop
// folder is the page's private file system, granted through a stand-in folder picker.
import { isDesktopShell } from '@core/host';
import { normalizeReferenceImageWithExif } from '@core/image/imageExif';
import { http } from '@core/service/apiClient';
import { useStore } from '@core/session/store';
import { createProjectStructure, readFile } from '@core/shop/projectFs';
import { setTaskSocketBase } from '@core/tasks/taskStream';
import { saveImage } from '@media/fileSystem';
import { canvasToBlob, cropToPng, fitToPng, submitDrawing, waitTaskResult } from '@kit/drawing';
import { uploadReferenceImage } from '@kit/intake';
import { check, storedPicture } from './orientationScenario';

export interface KitScenarioInput {
  serviceUrl: string;
  token: string;
  models: unknown[];
  rootPath: string;
}

export interface KitScenarioReport {
  failures: string[];
  taskId?: number | string;
  savedPath?: string;
  /** The saved file's PNG size, read back through the shop-folder layer. */
  saved?: { width: number; height: number; bytes: number };
}

function pngSize(bytes: Uint8Array): { width: number; height: number } {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return { width: view.getUint32(16), height: view.getUint32(20) };
}

export async function kitScenario(input: KitScenarioInput): Promise<KitScenarioReport> {
  const failures: string[] = [];
  const report: KitScenarioReport = { failures };
  const expect = (ok: boolean, what: string) => {
    if (!ok) failures.push(what);
  };

  // The intake: the sideways JPEG comes out as an upright 48 × 32 PNG entry.
  const jpeg = await storedPicture(6, 'image/jpeg');
  const intake = await uploadReferenceImage(new File([jpeg], '侧拍.jpg', { type: 'image/jpeg' }), 'product');
  if (!intake.success || !intake.image) return { failures: [`intake failed: ${intake.error}`] };
  const entry = intake.image;
  expect(
    entry.url.startsWith('data:image/png;base64,'),
    `entry is no PNG data URL: ${entry.url.slice(0, 30)}`,
  );
  expect(entry.type === 'product' && entry.name === '侧拍.jpg' && entry.weight === 0.7, 'entry fields');
  await check('intake entry', entry.url, 48, 32, failures);
  // A picture wider than 4096 is reported against its own size, not against the cut-down copy.
  const wide = document.createElement('canvas');
  wide.width = 5000;
  wide.height = 200;
  wide.getContext('2d')!.fillRect(0, 0, 5000, 200);
  const wideBlob = await canvasToBlob(wide);
  const cut = await normalizeReferenceImageWithExif(new File([wideBlob], 'wide.png', { type: 'image/png' }));
  expect(
    cut.resized &&
      cut.width === 4096 &&
      cut.originalWidth === 5000 &&
      cut.originalHeight === 200 &&
      cut.originalBytes === wideBlob.size,
    `a 5000 × 200 picture gave ${JSON.stringify({ ...cut, dataUrl: undefined, blob: undefined })}`,
  );
  const text = await uploadReferenceImage(new File(['不是图片'], 'notes.txt', { type: 'text/plain' }));
  expect(
    !text.success && text.error === '参考图解码失败，文件可能已损坏或格式不支持',
    `a text file gave ${JSON.stringify(text)}`,
  );

  // The service client on the stand-in, signed in, with its catalogue.
  http.defaults.baseURL = input.serviceUrl + '/api/v1';
  setTaskSocketBase(input.serviceUrl.replace(/^http/, 'ws') + '/api/v1');
  localStorage.setItem('amq_token', input.token);
  localStorage.setItem('modelConfigs', JSON.stringify(input.models));
  useStore.setState({ token: input.token, runningTasks: [] });

  const ids = await submitDrawing('white background product shot', {
    modelId: '1001',
    sizeValue: { ratio: '3:4', resolution: '2K' },
    assets: [{ url: entry.url, type: 'product' }],
  });
  if (ids.length !== 1) return { failures: [...failures, `submitDrawing gave ${JSON.stringify(ids)}`] };
  report.taskId = ids[0];
  const result = await waitTaskResult(ids[0], 60, 500);
  const picture = result.imageUrls?.[0];
  if (!result.success || !picture)
    return { ...report, failures: [...failures, `wait: ${JSON.stringify(result)}`] };

  // The finished picture into the shop's gallery folder.
  if (!isDesktopShell()) {
    // The browser's folder picker answers the page's private file system.
    (window as unknown as { showDirectoryPicker: () => Promise<unknown> }).showDirectoryPicker = () =>
      navigator.storage.getDirectory();
  }
  await createProjectStructure(input.rootPath);
  const savedPath = await saveImage({
    rootPath: input.rootPath,
    imageUrl: picture,
    subDir: 'quanneng-huitu',
  });
  report.savedPath = savedPath;
  const name = savedPath.split(/[\\/]/).pop() ?? '';
  const bytes = await readFile(input.rootPath, 'gallery/quanneng-huitu', name);
  report.saved = { ...pngSize(bytes), bytes: bytes.length };
  return report;
}

async function pixelsOf(
  bytes: Uint8Array,
): Promise<{ w: number; h: number; at(x: number, y: number): number[] }> {
  const bitmap = await createImageBitmap(new Blob([bytes as BlobPart], { type: 'image/png' }));
  const canvas = document.createElement('canvas');
  canvas.width = bitmap.width;
  canvas.height = bitmap.height;
  const ctx = canvas.getContext('2d', { willReadFrequently: true })!;
  ctx.drawImage(bitmap, 0, 0);
  return {
    w: bitmap.width,
    h: bitmap.height,
    at: (x, y) => [...ctx.getImageData(x, y, 1, 1).data.slice(0, 3)],
  };
}

/** The gallery's conversions on a real canvas: a 1000 × 500 picture, red left and blue right. */
export async function resolutionScenario(): Promise<{ failures: string[] }> {
  const failures: string[] = [];
  const source = document.createElement('canvas');
  source.width = 1000;
  source.height = 500;
  const ctx = source.getContext('2d')!;
  ctx.fillStyle = '#ff0000';
  ctx.fillRect(0, 0, 500, 500);
  ctx.fillStyle = '#0000ff';
  ctx.fillRect(500, 0, 500, 500);
  const url = URL.createObjectURL(await canvasToBlob(source));
  const near = (got: number[], want: number[]) => got.every((v, i) => Math.abs(v - want[i]) < 40);
  const expectAt = (
    label: string,
    img: Awaited<ReturnType<typeof pixelsOf>>,
    x: number,
    y: number,
    want: number[],
  ) => {
    if (!near(img.at(x, y), want))
      failures.push(`${label}: (${x},${y}) is ${img.at(x, y)}, expected ${want}`);
  };
  try {
    const cover = await pixelsOf(await fitToPng(url, { w: 800, h: 800 }, true));
    if (cover.w !== 800 || cover.h !== 800) failures.push(`cover size ${cover.w}×${cover.h}`);
    // Scaled by 1.6 and cut: the whole height is picture, red left and blue right.
    expectAt('cover', cover, 10, 10, [255, 0, 0]);
    expectAt('cover', cover, 790, 790, [0, 0, 255]);
    const fit = await pixelsOf(await fitToPng(url, { w: 800, h: 800 }, false));
    // Scaled by 0.8 and centred on black bands of 200 pixels above and below.
    expectAt('fit', fit, 400, 100, [0, 0, 0]);
    expectAt('fit', fit, 400, 700, [0, 0, 0]);
    expectAt('fit', fit, 10, 400, [255, 0, 0]);
    expectAt('fit', fit, 790, 400, [0, 0, 255]);
    // A crop box partly outside the picture draws only the part inside: the blue right edge.
    const crop = await pixelsOf(await cropToPng(url, { x: 900, y: -50, w: 400, h: 300 }, { w: 100, h: 100 }));
    if (crop.w !== 100 || crop.h !== 100) failures.push(`crop size ${crop.w}×${crop.h}`);
    expectAt('crop', crop, 5, 5, [0, 0, 255]);
    expectAt('crop', crop, 95, 95, [0, 0, 255]);
  } finally {
    URL.revokeObjectURL(url);
  }
  return { failures };
}
