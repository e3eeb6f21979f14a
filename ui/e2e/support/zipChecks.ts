// The results ZIP end to end: a task of the stand-in with a Base64 result, a remote address of the stand-in
// and a local path, under a product name with a parent step; and the check of its archive as the system's
// own `unzip` extracts it (not the ZIP library the page writes it with).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { expect } from 'vitest';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { decodePng } from '../../../tests/service/lib/png.mjs';
import type { StandInService } from '../standIn';
import { solidPng } from './png';

export interface ResultsFixture {
  taskId: number;
  /** The Base64 result's picture: its size and its one colour. */
  width: number;
  height: number;
  rgb: [number, number, number];
  /** The bytes the remote address serves. */
  remoteBytes: Buffer;
  localPath: string;
}

export function seedResultsTask(service: StandInService): ResultsFixture {
  const state = service.state as any;
  const rgb: [number, number, number] = [12, 200, 90];
  const remoteBytes = solidPng(5, 7, [1, 2, 3]);
  const name = `zip-remote-${Date.now()}.png`;
  state.uploads.set(name, { type: 'image/png', bytes: remoteBytes });
  const localPath = '/data/shots/原图.png';
  service.seed({
    tasks: [
      {
        taskType: 'drawing',
        status: 'completed',
        productName: '../新品',
        resultBase64: [solidPng(37, 23, rgb).toString('base64')],
        resultLocalPaths: [`${service.url}/api/v1/media/uploads/${name}`, localPath],
      },
    ],
  });
  const taskId = [...(state.tasks as Map<number, { id: number }>).values()].at(-1)!.id;
  return { taskId, width: 37, height: 23, rgb, remoteBytes, localPath };
}

/** Extracts the archive with `unzip` and checks it: one folder "新品" with the three entries. */
export function checkResultsZip(zipPath: string, f: ResultsFixture): void {
  const out = mkdtempSync(join(tmpdir(), 'amq-unzip-'));
  try {
    execFileSync('unzip', ['-q', zipPath, '-d', out]);
    expect(readdirSync(out)).toEqual(['新品']);
    const folder = join(out, '新品');
    expect(readdirSync(folder).sort()).toEqual(['image_1.png', 'image_2.png', '原图.png.path.txt']);
    const png = decodePng(readFileSync(join(folder, 'image_1.png')));
    expect([png.width, png.height]).toEqual([f.width, f.height]);
    expect([...png.data.subarray(0, 3)]).toEqual(f.rgb);
    expect(readFileSync(join(folder, 'image_2.png')).equals(f.remoteBytes)).toBe(true);
    expect(readFileSync(join(folder, '原图.png.path.txt'), 'utf8')).toBe(f.localPath);
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}
