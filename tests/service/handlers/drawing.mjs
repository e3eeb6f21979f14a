// What the drawing workbenches call besides the tasks: presigned uploads of reference pictures (the PUT
// target stores the bytes as an upload; a switch on "/media/presigned" makes it fail) and the materials
// register, whose bodies are recorded in `state.materialsCreated`.
import { HttpError } from '../lib/router.mjs';

export default function register(r, { state }) {
  r.post('/upload/presigned-url', ({ body, origin }) => {
    const type = String(body?.content_type ?? 'image/png');
    const ext = type === 'image/jpeg' ? 'jpg' : type === 'image/webp' ? 'webp' : 'png';
    const name = `up-${state.nextUploadId++}.${ext}`;
    state.presignedUploads.push({ name, ...body });
    return {
      presigned_url: `${origin}/api/v1/media/presigned/${name}`,
      final_url: `${state.hostedImageBase ?? origin}/api/v1/media/uploads/${name}`,
    };
  });

  r.put(
    '/media/presigned/:name',
    ({ params, body, req }) => {
      if (!state.presignedUploads.some((u) => u.name === params.name)) throw new HttpError(403, '签名无效');
      if (!Buffer.isBuffer(body) || body.length === 0) throw new HttpError(400, '空文件');
      state.uploads.set(params.name, {
        type: String(req.headers['content-type'] ?? 'image/png'),
        bytes: body,
      });
      return {};
    },
    { auth: 'none' },
  );

  r.post('/materials/create', ({ body, user }) => {
    const record = { id: state.materialsCreated.length + 1, userId: user.id, ...body };
    state.materialsCreated.push(record);
    return { success: true, id: record.id };
  });
}
