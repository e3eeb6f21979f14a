// Small PNG files built byte by byte for tests (Node's zlib for deflate and CRC), and a chunk walker that
// does not share code with the interface's reader.
import { crc32, deflateSync, inflateSync } from 'node:zlib';

export const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

export function pngChunk(type: string, data: Uint8Array | string, crcOverride?: number): Buffer {
  const body = Buffer.concat([Buffer.from(type, 'latin1'), Buffer.from(data as any)]);
  const out = Buffer.alloc(12 + body.length - 4);
  out.writeUInt32BE(body.length - 4, 0);
  body.copy(out, 4);
  out.writeUInt32BE(crcOverride ?? crc32(body), 8 + body.length - 4);
  return out;
}

/** An 8-bit greyscale PNG whose rows are the given pixel values (filter 0), stored uncompressed. */
export function greyPng(rows: number[][], extraChunks: Buffer[] = []): Buffer {
  const width = rows[0].length;
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(rows.length, 4);
  ihdr[8] = 8;
  ihdr[9] = 0;
  const raw = Buffer.concat(rows.map((r) => Buffer.from([0, ...r])));
  return Buffer.concat([
    SIGNATURE,
    pngChunk('IHDR', ihdr),
    ...extraChunks,
    pngChunk('IDAT', deflateSync(raw, { level: 0 })),
    pngChunk('IEND', ''),
  ]);
}

export interface WalkedChunk {
  type: string;
  data: Buffer;
  crcOk: boolean;
}

/** The chunks of a PNG file along their lengths, with their CRCs checked. */
export function chunksOf(file: Uint8Array): WalkedChunk[] {
  const buf = Buffer.from(file);
  const out: WalkedChunk[] = [];
  let at = 8;
  while (at + 12 <= buf.length) {
    const length = buf.readUInt32BE(at);
    const type = buf.toString('latin1', at + 4, at + 8);
    const data = buf.subarray(at + 8, at + 8 + length);
    out.push({
      type,
      data,
      crcOk: crc32(buf.subarray(at + 4, at + 8 + length)) === buf.readUInt32BE(at + 8 + length),
    });
    at += 12 + length;
    if (type === 'IEND') break;
  }
  return out;
}

/** The raw scanlines of a PNG (its IDAT data inflated). */
export function scanlines(file: Uint8Array): Buffer {
  return inflateSync(
    Buffer.concat(
      chunksOf(file)
        .filter((c) => c.type === 'IDAT')
        .map((c) => c.data),
    ),
  );
}

export function textChunk(keyword: string, text: string, encoding: BufferEncoding = 'latin1'): Buffer {
  return pngChunk(
    'tEXt',
    Buffer.concat([Buffer.from(keyword, 'latin1'), Buffer.from([0]), Buffer.from(text, encoding)]),
  );
}

export function iTXtChunk(keyword: string, text: string, compressed = false): Buffer {
  const body = compressed ? deflateSync(Buffer.from(text, 'utf8')) : Buffer.from(text, 'utf8');
  return pngChunk(
    'iTXt',
    Buffer.concat([
      Buffer.from(keyword, 'utf8'),
      Buffer.from([0, compressed ? 1 : 0, 0]),
      Buffer.from('zh', 'latin1'),
      Buffer.from([0]),
      Buffer.from(keyword, 'utf8'),
      Buffer.from([0]),
      body,
    ]),
  );
}

/** Seven colours that tell the pictures of a page apart, as RGB. */
export const DISTINCT_COLOURS: ReadonlyArray<[number, number, number]> = [
  [200, 0, 0],
  [0, 200, 0],
  [0, 0, 200],
  [200, 200, 0],
  [0, 200, 200],
  [200, 0, 200],
  [90, 90, 90],
];
