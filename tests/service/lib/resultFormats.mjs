// The forms in which finished image tasks can answer, switched by `state.taskBehaviour.resultFormat`:
// the drawn PNG, the PNG with tEXt chunks (UTF-8 text, as many tools write it), a small JPEG, a small
// lossless WebP, bytes with a WebP signature that no decoder reads, and an HTML error page served with
// status 200 (as a misconfigured storage front does).
import { crc32 } from 'node:zlib';

export const RESULT_FORMATS = ['png', 'png-text', 'jpeg', 'webp', 'undecodable', 'html'];

/** A 16 by 12 red JPEG (baseline, 4:2:0). */
const JPEG = Buffer.from(
  '/9j/4AAQSkZJRgABAgAAAQABAAD//gAQTGF2YzU5LjM3LjEwMAD/2wBDAAgKCgsKCw0NDQ0NDRAPEBAQEBAQEBAQEBASEhIVFRUSEhIQEBISFBQVFRcXFxUVFRUXFxkZGR4eHBwjIyQrKzP/xABMAAEBAAAAAAAAAAAAAAAAAAAABQEBAQAAAAAAAAAAAAAAAAAABQcQAQAAAAAAAAAAAAAAAAAAAAARAQAAAAAAAAAAAAAAAAAAAAD/wAARCAAMABADASIAAhEAAxEA/9oADAMBAAIRAxEAPwCUAGUh/9k=',
  'base64',
);
/** A 16 by 12 green lossless WebP. */
const WEBP = Buffer.from('UklGRh4AAABXRUJQVlA4TBEAAAAvD8ACAAfQzwL1p/+BiOh/AAA=', 'base64');
const UNDECODABLE = Buffer.concat([
  Buffer.from('RIFF\x20\x00\x00\x00WEBPVP8 ', 'latin1'),
  Buffer.alloc(20, 0xa5),
]);
const HTML = Buffer.from(
  '<!doctype html><html><head><title>502</title></head><body>Bad Gateway</body></html>',
);

export const resultFormatOf = (behaviour) =>
  RESULT_FORMATS.includes(behaviour?.resultFormat) ? behaviour.resultFormat : 'png';

/** The file extension of a result address in the format (the lying formats keep ".png"). */
export const resultExtension = (format) => (format === 'jpeg' ? 'jpg' : format === 'webp' ? 'webp' : 'png');

/** The PNG with tEXt chunks (keyword, a zero, the UTF-8 text) placed before its closing IEND chunk. */
export function withTextChunks(png, texts) {
  const chunks = Object.entries(texts).map(([k, v]) => {
    const body = Buffer.concat([
      Buffer.from('tEXt', 'latin1'),
      Buffer.from(k, 'latin1'),
      Buffer.from([0]),
      Buffer.from(String(v), 'utf8'),
    ]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(body.length - 4, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc32(body), body.length + 4);
    return out;
  });
  return Buffer.concat([png.subarray(0, png.length - 12), ...chunks, png.subarray(png.length - 12)]);
}

/** What a result answers in the format: its content type and bytes. */
export function formatResult(format, png, { prompt = '', taskType = '' } = {}) {
  switch (format) {
    case 'png-text':
      return { type: 'image/png', bytes: withTextChunks(png, { prompt, taskType }) };
    case 'jpeg':
      return { type: 'image/jpeg', bytes: JPEG };
    case 'webp':
      return { type: 'image/webp', bytes: WEBP };
    case 'undecodable':
      return { type: 'image/webp', bytes: UNDECODABLE };
    case 'html':
      return { type: 'text/html; charset=utf-8', bytes: HTML };
    default:
      return { type: 'image/png', bytes: png };
  }
}
