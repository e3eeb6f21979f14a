// Real media files for finished video and audio tasks, made once per length with the system's ffmpeg: an
// H.264/AAC mp4 of a clip's `duration` (or a silent H.264 one) and an mp3 of a narration (2 s) or of a
// music's `target_duration`, each sound a tone of its own pitch (AUDIO_TONES, one after the other), so a film
// can be checked for which narration and music it holds. Small pictures and a low frame rate keep them quick
// to make and to compose.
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

/** An mp4 clip (H.264 + AAC, 160×90, 10 fps, a 440 Hz tone; without sound when `silent`) of `duration` s. */
export function clipBytes(duration, silent = false) {
  const d = seconds(duration, 5);
  return once(`clip:${d}:${silent}`, async () => {
    const out = join(workFolder(), `clip-${d}${silent ? '-silent' : ''}.mp4`);
    const picture = ['-f', 'lavfi', '-i', `testsrc=size=160x90:rate=10:duration=${d}`];
    const tone = ['-f', 'lavfi', '-i', `sine=frequency=440:sample_rate=44100:duration=${d}`];
    const h264 = ['-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-preset', 'ultrafast'];
    await run([
      '-y',
      '-hide_banner',
      '-loglevel',
      'error',
      ...picture,
      ...(silent ? [] : tone),
      ...h264,
      ...(silent ? ['-an'] : ['-c:a', 'aac', '-shortest']),
      '-movflags',
      '+faststart',
      out,
    ]);
    return readFileSync(out);
  });
}

/**
 * The pitches of the sounds, given one after the other (the first is the one every sound had before), far
 * enough apart, and none a harmonic of another, that a band filter tells each from the others.
 */
export const AUDIO_TONES = [660, 2400, 1100, 250, 1700, 3900];

/** Whether a speech-type task is a music task. */
export function isMusicTask(taskType, params) {
  const p = params ?? {};
  return (
    taskType === 'music_generation' || p.billing_task_id === 'music_generation' || !!p.params?.music_mode
  );
}

/** An mp3 (a tone of `frequency` Hz, faded in and out) lasting `duration` seconds. */
export function audioBytes(duration, frequency = AUDIO_TONES[0]) {
  const d = seconds(duration, 2);
  return once(`audio:${d}:${frequency}`, async () => {
    const out = join(workFolder(), `audio-${d}-${frequency}.mp3`);
    await run([
      '-y',
      '-hide_banner',
      '-loglevel',
      'error',
      '-f',
      'lavfi',
      '-i',
      `sine=frequency=${frequency}:sample_rate=44100:duration=${d}`,
      // Faded in and out, so the tone starts and ends without a click that a band filter would pass.
      '-af',
      `afade=t=in:d=0.05,afade=t=out:st=${Math.max(0, d - 0.05)}:d=0.05`,
      '-c:a',
      'libmp3lame',
      '-b:a',
      '64k',
      out,
    ]);
    return readFileSync(out);
  });
}

/** The length in seconds of a speech-type task's sound: a narration 2 s, a music its `target_duration`. */
export function soundSeconds(taskType, params) {
  return isMusicTask(taskType, params) ? seconds(params?.params?.target_duration, 10) : 2;
}

/**
 * What a finished media task answers: the file's bytes and type, or null for other tasks.
 * `options.silentClips` makes clips without sound; `options.frequency` is the pitch of a sound.
 */
export async function mediaResult(taskType, params, options = {}) {
  const p = params ?? {};
  if (taskType === 'image_to_video')
    return { type: 'video/mp4', ext: 'mp4', bytes: await clipBytes(p.duration, !!options.silentClips) };
  if (taskType === 'tts_speech' || taskType === 'music_generation') {
    const bytes = await audioBytes(soundSeconds(taskType, p), options.frequency ?? AUDIO_TONES[0]);
    return { type: 'audio/mpeg', ext: 'mp3', bytes };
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
