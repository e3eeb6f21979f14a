// The stand-in's pictures over HTTP: the slider captcha can be solved by eye, results are drawn from what
// the task asked for, and hosted files are served like a plain object store.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startService } from './index.mjs';
import { decodePng, encodePng } from './lib/png.mjs';

let service;
let token;
const api = (p, init = {}) =>
  fetch(service.url + '/api/v1' + p, {
    ...init,
    headers: {
      'Content-Type': 'application/json',
      Authorization: `Bearer ${token}`,
      ...(init.headers ?? {}),
    },
  });
const post = async (p, body) => (await api(p, { method: 'POST', body: JSON.stringify(body) })).json();

beforeAll(async () => {
  service = await startService({ port: 0 });
  service.state.taskBehaviour.durationMs = 30;
  token = (
    await (
      await fetch(service.url + '/api/v1/auth/login', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ username: 'seller', password: 'seller123' }),
      })
    ).json()
  ).access_token;
});
afterAll(() => service.close());

const fromDataUrl = (url) => decodePng(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
const luma = (d, i) => 0.299 * d[i] + 0.587 * d[i + 1] + 0.114 * d[i + 2];

/** Correlation of the piece's opaque pixels with the background under it at (x, y). */
function correlation(bg, piece, x, y) {
  const a = [];
  const b = [];
  for (let py = 0; py < piece.height; py++) {
    for (let px = 0; px < piece.width; px++) {
      const p = (py * piece.width + px) * 4;
      if (piece.data[p + 3] === 0) continue;
      a.push(luma(piece.data, p));
      b.push(luma(bg.data, ((y + py) * bg.width + x + px) * 4));
    }
  }
  const mean = (v) => v.reduce((s, n) => s + n, 0) / v.length;
  const [ma, mb] = [mean(a), mean(b)];
  let sab = 0;
  let saa = 0;
  let sbb = 0;
  for (let i = 0; i < a.length; i++) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) ** 2;
    sbb += (b[i] - mb) ** 2;
  }
  return { r: sab / Math.sqrt(saa * sbb), pieceMean: ma, gapMean: mb };
}

describe('slider captcha pictures', () => {
  it('show a textured picture with a gap at the answer that the piece fits, and the answer passes', async () => {
    for (let round = 0; round < 4; round++) {
      const challenge = await (await fetch(service.url + '/api/v1/auth/captcha')).json();
      const { x, y } = service.state.captchas.get(challenge.captcha_key);
      const bg = fromDataUrl(challenge.background);
      const piece = fromDataUrl(challenge.slider);
      expect([bg.width, bg.height, piece.width, piece.height]).toEqual([320, 160, 50, 50]);
      expect(challenge.y).toBe(y);
      expect(x + 50).toBeLessThanOrEqual(320);
      expect(y + 50).toBeLessThanOrEqual(160);
      // Not a flat colour, and the piece has an outline of its own (transparent around it).
      const colours = new Set();
      for (let i = 0; i < bg.data.length; i += 4 * 7) colours.add(bg.data.subarray(i, i + 3).join());
      expect(colours.size).toBeGreaterThan(500);
      const opaque = piece.data.filter((_, i) => i % 4 === 3 && piece.data[i] === 255).length;
      expect(opaque / 2500).toBeGreaterThan(0.5);
      expect(opaque / 2500).toBeLessThan(0.9);
      // Sliding the piece along its row, it matches the picture best at the answer, where the gap is dark.
      let best = -1;
      for (let cx = 0; cx <= 270; cx++) {
        if (best < 0 || correlation(bg, piece, cx, y).r > correlation(bg, piece, best, y).r) best = cx;
      }
      expect(best).toBe(x);
      const at = correlation(bg, piece, x, y);
      expect(at.r).toBeGreaterThan(0.6);
      expect(at.gapMean).toBeLessThan(at.pieceMean * 0.6);
      const verify = await fetch(service.url + '/api/v1/auth/captcha/verify', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ captcha_key: challenge.captcha_key, x_offset: best }),
      });
      expect(verify.status).toBe(200);
    }
  });
});

/** A 120 by 90 product picture: magenta with a green band, as RGBA. */
function productPng(width = 120, height = 90) {
  const data = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; i++) {
    const green = i % width >= width - 20;
    data.set(green ? [20, 200, 60, 255] : [230, 20, 200, 255], i * 4);
  }
  return encodePng({ width, height, channels: 4, data });
}
const MAGENTA = [230, 20, 200];

async function resultOf(path, body) {
  const { task_id } = await post(path, body);
  for (;;) {
    const poll = await post(`/tasks/${task_id}/poll`);
    if (poll.status === 'completed') return poll;
    if (poll.status === 'failed') throw new Error(poll.errorMessage);
    await new Promise((r) => setTimeout(r, 20));
  }
}

async function resultPicture(path, body) {
  const poll = await resultOf(path, body);
  const res = await fetch(poll.resultLocalPaths[0], { headers: { Origin: 'ambermoor://localhost' } });
  expect(res.headers.get('content-type')).toBe('image/png');
  expect(res.headers.get('access-control-allow-origin')).toBeNull();
  const bytes = Buffer.from(await res.arrayBuffer());
  return { bytes, image: decodePng(bytes), url: poll.resultLocalPaths[0] };
}

const share = (image, [r, g, b]) => {
  let n = 0;
  for (let i = 0; i < image.data.length; i += 4) {
    if (image.data[i] === r && image.data[i + 1] === g && image.data[i + 2] === b) n++;
  }
  return n / (image.width * image.height);
};

describe('result pictures', () => {
  const dataUrl = 'data:image/png;base64,' + productPng().toString('base64');
  let uploaded;
  beforeAll(async () => {
    uploaded = (await post('/materials/upload-base64', { data_url: dataUrl })).url;
  });

  it('have the size asked for and show the product image given by upload or data URL', async () => {
    const jpeg =
      'data:image/jpeg;base64,' + Buffer.from([0xff, 0xd8, 0xff, 0xe0, 1, 2, 3]).toString('base64');
    const cases = [
      ['/tasks/drawing', { prompt: 'mug', width: 300, height: 200 }, [300, 200], false],
      [
        '/tasks/drawing',
        { prompt: 'mug', size: '1024x1536', reference_images: [{ url: uploaded }] },
        [1024, 1536],
        true,
      ],
      ['/tasks/drawing', { aspect_ratio: '16:9', resolution: '1K', images: [uploaded] }, [1024, 576], true],
      ['/tasks/drawing', { prompt: '杯子' }, [1024, 1024], false],
      ['/tasks/submit/inpaint', { mask_prompt: 'fix', image_url: dataUrl }, [120, 90], true],
      ['/tasks/submit/outpaint', { image_url: uploaded, extend_left: 30, extend_top: 10 }, [150, 100], true],
      // An input the stand-in cannot read gets a placeholder in its place.
      ['/tasks/drawing', { prompt: 'jpeg', width: 400, height: 400, image_url: jpeg }, [400, 400], false],
    ];
    for (const [path, body, size, showsProduct] of cases) {
      const { image } = await resultPicture(path, body);
      expect([image.width, image.height], JSON.stringify(body)).toEqual(size);
      if (showsProduct) expect(share(image, MAGENTA), JSON.stringify(body)).toBeGreaterThan(0.1);
      else expect(share(image, MAGENTA), JSON.stringify(body)).toBe(0);
    }
    service.state.taskBehaviour.base64 = true;
    try {
      const poll = await resultOf('/tasks/drawing', {
        prompt: 'b64',
        width: 64,
        height: 48,
        image_url: uploaded,
      });
      const image = decodePng(Buffer.from(poll.base64Data[0], 'base64'));
      expect([image.width, image.height]).toEqual([64, 48]);
      expect(share(image, MAGENTA)).toBeGreaterThan(0.1);
    } finally {
      service.state.taskBehaviour.base64 = false;
    }
  });

  it('are the same for the same inputs and differ when the prompt or the image differs', async () => {
    const body = {
      prompt: 'red mug on a table',
      width: 256,
      height: 256,
      reference_images: [{ url: uploaded }],
    };
    const first = await resultPicture('/tasks/drawing', body);
    const again = await resultPicture('/tasks/drawing', body);
    const otherPrompt = await resultPicture('/tasks/drawing', { ...body, prompt: 'blue mug on a table' });
    const otherImage = await resultPicture('/tasks/drawing', { ...body, reference_images: [] });
    expect(again.url).not.toBe(first.url);
    expect(again.bytes.equals(first.bytes)).toBe(true);
    expect(otherPrompt.bytes.equals(first.bytes)).toBe(false);
    expect(otherImage.bytes.equals(first.bytes)).toBe(false);
  });
});

describe('hosted files', () => {
  it('carry no CORS headers, while the image proxy answers the same bytes to any origin', async () => {
    const uploaded = (
      await post('/materials/upload-base64', {
        data_url: 'data:image/png;base64,' + productPng().toString('base64'),
      })
    ).url;
    const { bytes, url } = await resultPicture('/tasks/drawing', { prompt: 'cors', width: 32, height: 32 });
    const origin = { Origin: 'http://localhost:3000' };
    for (const file of [url, uploaded]) {
      const got = await fetch(file, { headers: origin });
      expect(got.status).toBe(200);
      expect(got.headers.get('access-control-allow-origin')).toBeNull();
      const preflight = await fetch(file, { method: 'OPTIONS', headers: origin });
      expect(preflight.headers.get('access-control-allow-origin')).toBeNull();
    }
    for (const path of ['/proxy/proxy-image', '/proxy/proxy-image-url']) {
      const proxied = await fetch(`${service.url}/api/v1${path}?url=${encodeURIComponent(url)}`, {
        headers: origin,
      });
      expect(proxied.headers.get('access-control-allow-origin')).toBe('http://localhost:3000');
      expect(Buffer.from(await proxied.arrayBuffer()).equals(bytes)).toBe(true);
    }
    const foreign = `${service.url}/api/v1/proxy/proxy-image?url=${encodeURIComponent('https://elsewhere.test/a.png')}`;
    expect((await fetch(foreign)).status).toBe(400);
    expect((await fetch(`${service.url}/api/v1/media/generated/task-999999-1.png`)).status).toBe(404);
  });
});
