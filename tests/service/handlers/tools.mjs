// The image tools' own endpoint: detail-page text from a product photo and the seller's text (multipart).
// Every request is recorded in `state.detailTexts` with its fields and the picture it carried.
import { HttpError } from '../lib/router.mjs';
import { parseMultipart } from '../lib/multipart.mjs';
import { pngSize } from '../lib/png.mjs';

export default function register(r, { state }) {
  state.detailTexts = [];

  r.post('/submit/generate-detail-text', ({ body, req }) => {
    const { fields, files } = parseMultipart(body, req.headers['content-type']);
    if (!('supplementary_mode' in fields))
      throw new HttpError(422, [{ loc: ['body', 'supplementary_mode'], msg: 'field required' }]);
    const file = files.image;
    let size = null;
    try {
      size = file ? pngSize(file.bytes) : null;
    } catch {
      size = null;
    }
    state.detailTexts.push({
      fields,
      image: file ? { filename: file.filename, type: file.type, bytes: file.bytes.length, size } : null,
    });
    const queue = state.answerQueues.get('detail_text');
    const scripted = queue && queue.length > 0 ? queue.shift() : undefined;
    const text =
      scripted ??
      `【商品卖点】${file ? '已读取商品图' : '未收到商品图'}\n【详情文案】${fields.text_content ?? ''}`;
    return { success: true, text };
  });
}
