// Image uploads, hosted-address checks, the result pictures of finished tasks and the image proxy.
// Uploaded and result files are served like a plain object store: no CORS headers, so a page on another
// origin cannot read them with fetch and has to go through the desktop host's download or the proxy.
import { HttpError } from '../lib/router.mjs';
import { hostedBytes, resultFileTyped } from '../lib/pictures.mjs';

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
    { auth: 'none', cors: false },
  );

  r.get(
    '/media/generated/:name',
    ({ params }) => {
      const media = state.generatedMedia.get(params.name);
      if (media) return { __binary: true, type: media.type, bytes: media.bytes };
      const result = resultFileTyped(state, params.name);
      if (!result) throw new HttpError(404, '文件不存在');
      return { __binary: true, type: result.type, bytes: result.bytes };
    },
    { auth: 'none', cors: false },
  );

  // The plain browser's final composition: the request is recorded and answered as the host would answer
  // it (the stand-in composes nothing; the page only shows the answer).
  r.post('/media/compose-final-video', ({ body }) => {
    state.composeRequests.push(body);
    const shots = Array.isArray(body?.shots) ? body.shots : [];
    if (shots.length === 0) throw new HttpError(400, '至少需要 1 个已保存到本地的分镜视频才能合成');
    const narration = shots.some((s) => s?.narration_path) || Boolean(body.global_narration_path);
    const music = Boolean(body.background_music_path);
    return {
      output_path: `${body.output_category ?? '功能图/商品视频'}/${body.output_file_name ?? '图生视频-完整成片.mp4'}`,
      mode: music ? 'compose_with_bgm' : narration ? 'compose_with_narration' : 'concat_only',
      input_count: shots.length,
      has_narration: narration,
      has_background_music: music,
    };
  });

  // The service's image proxy, for pages that cannot read a hosted file themselves. The stand-in reaches
  // no other host: it answers its own uploads and results only, anything else is refused.
  const proxy = ({ query }) => {
    const address = String(query.url ?? '');
    if (!/^https?:\/\//i.test(address)) throw new HttpError(400, '无效的图片地址');
    const generated = /\/api\/v1\/media\/generated\/([^/?#]+)/.exec(address);
    const name = generated ? decodeURIComponent(generated[1]) : '';
    const typed = generated ? (state.generatedMedia.get(name) ?? resultFileTyped(state, name)) : null;
    const bytes = typed?.bytes ?? hostedBytes(state, address);
    if (!bytes) throw new HttpError(400, '只能代理本服务的图片地址');
    const type =
      typed?.type ??
      (bytes[0] === 0xff && bytes[1] === 0xd8
        ? 'image/jpeg'
        : bytes.subarray(0, 4).toString('latin1') === 'RIFF'
          ? 'image/webp'
          : 'image/png');
    return { __binary: true, type, bytes };
  };
  r.get('/proxy/proxy-image', proxy, { auth: 'none' });
  r.get('/proxy/proxy-image-url', proxy, { auth: 'none' });

  // The text metadata of a picture the stand-in generated, found by its file name in the stand-in's own
  // record. The path it is given is never opened: the service has no access to the seller's disk.
  r.post('/proxy/read-png-metadata', ({ body }) => {
    const name = String(body?.file_name ?? '')
      .split(/[\\/]/)
      .pop();
    const data = state.generatedMetadata.get(name);
    return data ? { success: true, data } : { success: false, data: {} };
  });
}
