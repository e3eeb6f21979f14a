// Runs in a real web view (browser or desktop host): JPEG pictures with each EXIF orientation 1 to 8 must come
// out of the PNG conversion upright and in their upright size. The fixtures are made here: a 48 × 32 picture
// with four coloured quadrants is stored sideways or mirrored as each orientation describes, then tagged.
import {
  decoderOrientation,
  drawUpright,
  fileToPngDataUrl,
  normalizeReferenceImageWithExif,
  withExifOrientation,
  type DecoderOrientation,
} from '@core/image/imageExif';

const W = 48;
const H = 32;
type Rgb = [number, number, number];
// Top-left, top-right, bottom-left, bottom-right of the upright picture.
const QUADRANTS: Rgb[] = [
  [230, 20, 20],
  [20, 200, 40],
  [30, 40, 230],
  [240, 220, 30],
];
const colourAt = (x: number, y: number): Rgb => QUADRANTS[(y < H / 2 ? 0 : 2) + (x < W / 2 ? 0 : 1)];

// Where the EXIF definition shows the stored pixel (x, y) of a stored picture rw × rh.
function uprightPosition(o: number, x: number, y: number, rw: number, rh: number): [number, number] {
  switch (o) {
    case 2:
      return [rw - 1 - x, y];
    case 3:
      return [rw - 1 - x, rh - 1 - y];
    case 4:
      return [x, rh - 1 - y];
    case 5:
      return [y, x];
    case 6:
      return [rh - 1 - y, x];
    case 7:
      return [rh - 1 - y, rw - 1 - x];
    case 8:
      return [y, rw - 1 - x];
    default:
      return [x, y];
  }
}

function context(width: number, height: number): [HTMLCanvasElement, CanvasRenderingContext2D] {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  if (!ctx) throw new Error('Canvas 2D context not available');
  return [canvas, ctx];
}

/** The picture as stored for an orientation, encoded as JPEG or PNG. */
export async function storedPicture(o: number, type: 'image/jpeg' | 'image/png'): Promise<Blob> {
  const [rw, rh] = o >= 5 ? [H, W] : [W, H];
  const [canvas, ctx] = context(rw, rh);
  const image = ctx.createImageData(rw, rh);
  for (let y = 0; y < rh; y++) {
    for (let x = 0; x < rw; x++) {
      const [ux, uy] = uprightPosition(o, x, y, rw, rh);
      image.data.set([...colourAt(ux, uy), 255], (y * rw + x) * 4);
    }
  }
  ctx.putImageData(image, 0, 0);
  const blob = await new Promise<Blob | null>((r) => canvas.toBlob(r, type, 0.95));
  if (!blob) throw new Error(`cannot encode ${type}`);
  if (type === 'image/png') return blob;
  const tagged = withExifOrientation(new Uint8Array(await blob.arrayBuffer()), o);
  return new Blob([tagged as Uint8Array<ArrayBuffer>], { type: 'image/jpeg' });
}

function loadImage(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error('image did not load'));
    img.src = src;
  });
}

export async function check(
  label: string,
  pngUrl: string,
  width: number,
  height: number,
  failures: string[],
) {
  const img = await loadImage(pngUrl);
  if (img.naturalWidth !== width || img.naturalHeight !== height) {
    failures.push(`${label}: size ${img.naturalWidth}×${img.naturalHeight}, expected ${width}×${height}`);
    return;
  }
  const [, ctx] = context(width, height);
  ctx.drawImage(img, 0, 0);
  const points: [number, number][] = [
    [width / 4, height / 4],
    [(3 * width) / 4, height / 4],
    [width / 4, (3 * height) / 4],
    [(3 * width) / 4, (3 * height) / 4],
  ];
  points.forEach(([x, y], i) => {
    const got = [...ctx.getImageData(Math.floor(x), Math.floor(y), 1, 1).data.slice(0, 3)];
    if (got.some((v, c) => Math.abs(v - QUADRANTS[i][c]) > 60)) {
      failures.push(
        `${label}: quadrant ${i} is rgb(${got.join(',')}), expected rgb(${QUADRANTS[i].join(',')})`,
      );
    }
  });
}

export interface OrientationReport {
  decoder: DecoderOrientation;
  checked: number;
  failures: string[];
}

/** Every failure found; an empty list means all pictures came out upright in the right size. */
export async function orientationScenario(): Promise<OrientationReport> {
  const failures: string[] = [];
  let checked = 0;
  const decoder = await decoderOrientation();
  for (let o = 1; o <= 8; o++) {
    const jpeg = await storedPicture(o, 'image/jpeg');
    await check(`jpeg orientation ${o}`, await fileToPngDataUrl(jpeg), W, H, failures);
    await check(`jpeg orientation ${o}, limit 24`, await fileToPngDataUrl(jpeg, 24), 24, 16, failures);
    // The drawing path for web views that ignore the tag, on an untagged picture.
    const png = URL.createObjectURL(await storedPicture(o, 'image/png'));
    try {
      const [canvas, ctx] = context(W, H);
      drawUpright(ctx, await loadImage(png), o, W, H, { sizeUpright: false, drawsUpright: false });
      await check(`tag applied by hand, orientation ${o}`, canvas.toDataURL('image/png'), W, H, failures);
    } finally {
      URL.revokeObjectURL(png);
    }
    checked += 3;
  }
  // The reference-image intake: upright, PNG, and an undecodable file reported as such with its name.
  const turned = await normalizeReferenceImageWithExif(
    new File([await storedPicture(6, 'image/jpeg')], 'turned.jpg', { type: 'image/jpeg' }),
  );
  if (!turned.dataUrl.startsWith('data:image/png;base64,') || turned.blob.type !== 'image/png') {
    failures.push('reference image: not a PNG');
  }
  await check('reference image, orientation 6', turned.dataUrl, W, H, failures);
  const broken = await normalizeReferenceImageWithExif(
    new File([new Uint8Array([0xff, 0xd8, 1, 2, 3])], 'broken.jpg', { type: 'image/jpeg' }),
  ).then(
    () => null,
    (e: { name?: string; reason?: string; message?: string; fileName?: string }) => e,
  );
  const want = '参考图解码失败，文件可能已损坏或格式不支持';
  if (
    broken?.name !== 'ImageConstraintError' ||
    broken.reason !== 'decode-failed' ||
    broken.message !== want ||
    broken.fileName !== 'broken.jpg'
  ) {
    failures.push('reference image: an undecodable file gave ' + JSON.stringify(broken));
  }
  checked += 2;
  return { decoder, checked, failures };
}
