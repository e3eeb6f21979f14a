// A seller's folder for the try-on folder batch: 25 product photos (商品01.png … 商品25.png), a text file and
// an 11 MiB picture, the two the scan must skip.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { solidPng } from './png';

/** Makes `dir` (and its parents) and writes the folder's files into it. */
export function writeTryonFolder(dir: string): void {
  mkdirSync(dir, { recursive: true });
  for (let i = 1; i <= 25; i++)
    writeFileSync(
      join(dir, '商品' + String(i).padStart(2, '0') + '.png'),
      solidPng(16, 16, [i * 9, 80, 160]),
    );
  writeFileSync(join(dir, '说明.txt'), '不是图片');
  writeFileSync(join(dir, '超大.png'), Buffer.alloc(11 * 1024 * 1024, 1));
}
