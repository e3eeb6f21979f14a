// Image uploads, hosted-address checks and the generated images of finished tasks.
import { HttpError } from '../lib/router.mjs';
import { generatedImage } from '../lib/png.mjs';

const DATA_URL = /^data:([\w/+.-]+);base64,([A-Za-z0-9+/=\s]+)$/;

export default function register(r, { state }) {
  r.post('/materials/upload-base64', ({ body, origin }) => {
    const m = DATA_URL.exec(String(body?.data_url ?? ''));
    if (!m) throw new HttpError(400, '无效的图片数据');
    const bytes = Buffer.from(m[2], 'base64');
    const ext = m[1] === 'image/jpeg' ? 'jpg' : m[1] === 'image/webp' ? 'webp' : 'png';
    const name = `up-${state.nextUploadId++}.${ext}`;
    state.uploads.set(name, { type: m[1], bytes });
    // `state.hostedImageBase` lets a test give hosted copies an object-storage style address.
    return { url: `${state.hostedImageBase ?? origin}/api/v1/media/uploads/${name}` };
  });

  r.post('/materials/check-cas', ({ body, origin }) => {
    const url = String(body?.cos_url ?? '');
    const prefix = `${state.hostedImageBase ?? origin}/api/v1/media/uploads/`;
    const alive = url.startsWith(prefix)
      ? state.uploads.has(url.slice(prefix.length))
      : /^https?:\/\//.test(url);
    return { alive, cos_url: url };
  });

  r.get(
    '/media/uploads/:name',
    ({ params }) => {
      const file = state.uploads.get(params.name);
      if (!file) throw new HttpError(404, '文件不存在');
      return { __binary: true, type: file.type, bytes: file.bytes };
    },
    { auth: 'none' },
  );

  r.get(
    '/media/generated/:name',
    ({ params }) => {
      if (!/^[\w-]+\.png$/.test(params.name)) throw new HttpError(404, '文件不存在');
      return { __binary: true, type: 'image/png', bytes: generatedImage(params.name) };
    },
    { auth: 'none' },
  );
}
