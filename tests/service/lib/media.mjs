// Real media files for finished video and audio tasks, made once per length with the system's ffmpeg: an
// H.264/AAC mp4 of a clip's `duration` and an mp3 of a narration (2 s) or of a music's `target_duration`.
// Small pictures and a low frame rate keep them quick to make and to compose.
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const made = new Map(); // key -> Promise<Buffer>
let folder = null;

function workFolder() {
  folder ??= mkdtempSync(join(tmpdir(), 'stand-in-media-'));
  return folder;
}

function run(args) {
  return new Promise((resolve, reject) =>
    execFile(process.env.AMBERMOOR_FFMPEG || 'ffmpeg', args, { timeout: 60_000 }, (error, _out, stderr) =>
      error ? reject(new Error(`ffmpeg: ${stderr || error.message}`)) : resolve(),
    ),
  );
}

const seconds = (value, fallback) => {
  const n = Number(value);
  return Number.isFinite(n) && n > 0 ? Math.min(n, 120) : fallback;
};

function once(key, make) {
  if (!made.has(key)) {
    const work = make().catch((e) => {
      made.delete(key);
      throw e;
    });
    made.set(key, work);
  }
  return made.get(key);
}

/** An mp4 clip (H.264 + AAC, 160×90, 10 fps, a tone) lasting `duration` seconds. */
export function clipBytes(duration) {
  const d = seconds(duration, 5);
  return once(`clip:${d}`, async () => {
    const out = join(workFolder(), `clip-${d}.mp4`);
    await run([
      '-y',
      '-hide_banner',
      '-loglevel',
      'error',
      '-f',
      'lavfi',
      '-i',
      `testsrc=size=160x90:rate=10:duration=${d}`,
      '-f',
      'lavfi',
      '-i',
      `sine=frequency=440:sample_rate=44100:duration=${d}`,
      '-c:v',
      'libx264',
      '-pix_fmt',
      'yuv420p',
      '-preset',
      'ultrafast',
      '-c:a',
      'aac',
      '-shortest',
      '-movflags',
      '+faststart',
      out,
    ]);
    return readFileSync(out);
  });
}

/** An mp3 (a tone) lasting `duration` seconds. */
export function audioBytes(duration) {
  const d = seconds(duration, 2);
  return once(`audio:${d}`, async () => {
    const out = join(workFolder(), `audio-${d}.mp3`);
    await run([
      '-y',
      '-hide_banner',
      '-loglevel',
      'error',
      '-f',
      'lavfi',
      '-i',
      `sine=frequency=660:sample_rate=44100:duration=${d}`,
      '-c:a',
      'libmp3lame',
      '-b:a',
      '64k',
      out,
    ]);
    return readFileSync(out);
  });
}

/** What a finished media task answers: the file's bytes and type, or null for other tasks. */
export async function mediaResult(taskType, params) {
  const p = params ?? {};
  if (taskType === 'image_to_video')
    return { type: 'video/mp4', ext: 'mp4', bytes: await clipBytes(p.duration) };
  if (taskType === 'tts_speech' || taskType === 'music_generation') {
    const inner = p.params ?? {};
    const music =
      taskType === 'music_generation' || p.billing_task_id === 'music_generation' || inner.music_mode;
    const length = music ? seconds(inner.target_duration, 10) : 2;
    return { type: 'audio/mpeg', ext: 'mp3', bytes: await audioBytes(length) };
  }
  return null;
}

export function isMediaTask(taskType) {
  return taskType === 'image_to_video' || taskType === 'tts_speech' || taskType === 'music_generation';
}

export function disposeMedia() {
  if (folder) rmSync(folder, { recursive: true, force: true });
  folder = null;
  made.clear();
}
