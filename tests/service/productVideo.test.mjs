// The product-video page's service behaviour: real clips and sounds made with ffmpeg, storyboard answers by
// analysis kind, failures per task type and count, and the plain browser's composition endpoint.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startService } from './index.mjs';

let service;
let token;
const dir = mkdtempSync(path.join(tmpdir(), 'stand-in-video-'));
const api = async (p, body) => {
  const res = await fetch(service.url + '/api/v1' + p, {
    method: body === undefined ? 'GET' : 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: res.status, body: await res.json() };
};
const control = (p, body) =>
  fetch(service.url + '/__stand-in/' + p, { method: 'POST', body: JSON.stringify(body) });

async function finished(id) {
  for (let i = 0; i < 300; i++) {
    const { body } = await api(`/tasks/${id}/poll`, {});
    if (body.status === 'completed' || body.status === 'failed') return body;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('task did not finish');
}

/** ffprobe's reading of a downloaded result: duration and the codecs of its streams. */
async function probe(url, name) {
  const file = path.join(dir, name);
  writeFileSync(file, Buffer.from(await (await fetch(url)).arrayBuffer()));
  const out = JSON.parse(
    execFileSync(
      'ffprobe',
      ['-v', 'error', '-show_entries', 'format=duration:stream=codec_name', '-of', 'json', file],
      {
        encoding: 'utf8',
      },
    ),
  );
  return { duration: Number(out.format.duration), codecs: out.streams.map((s) => s.codec_name) };
}

beforeAll(async () => {
  service = await startService({ port: 0 });
  const res = await fetch(service.url + '/api/v1/auth/login', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username: 'seller', password: 'seller123' }),
  });
  token = (await res.json()).access_token;
  service.state.taskBehaviour.durationMs = 30;
});
afterAll(async () => {
  await service.close();
  rmSync(dir, { recursive: true, force: true });
});

describe('product-video tasks', () => {
  it('answers a clip of its duration and sounds of the speech and music lengths', async () => {
    const clip = await api('/tasks/submit/image-to-video', {
      taskType: 'image_to_video',
      duration: 3,
      prompt: 'p',
    });
    const music = await api('/tasks/submit/tts-speech', {
      taskType: 'tts_speech',
      billing_task_id: 'music_generation',
      params: { music_mode: 'inspiration', target_duration: 4 },
    });
    const speech = await api('/tasks/submit/tts-speech', {
      taskType: 'tts_speech',
      params: { text: '你好' },
    });
    const [c, m, s] = await Promise.all([clip, music, speech].map((r) => finished(r.body.task_id)));
    const clipInfo = await probe(c.resultLocalPaths[0], 'c.mp4');
    expect(clipInfo.codecs.sort()).toEqual(['aac', 'h264']);
    expect(clipInfo.duration).toBeCloseTo(3, 0);
    const musicInfo = await probe(m.resultLocalPaths[0], 'm.mp3');
    expect([musicInfo.codecs, Math.round(musicInfo.duration)]).toEqual([['mp3'], 4]);
    expect(Math.round((await probe(s.resultLocalPaths[0], 's.mp3')).duration)).toBe(2);
    // Each sound has a pitch of its own, recorded with its kind and length.
    const sounds = service.state.sounds.slice(-2);
    expect(sounds.map((x) => [x.kind, x.seconds]).sort()).toEqual([
      ['music', 4],
      ['speech', 2],
    ]);
    expect(sounds[0].frequency).not.toBe(sounds[1].frequency);
  });

  it('answers clips without a sound track under silentClips', async () => {
    await control('settings', { silentClips: true });
    try {
      const { body } = await api('/tasks/submit/image-to-video', { taskType: 'image_to_video', duration: 2 });
      const clip = await finished(body.task_id);
      expect((await probe(clip.resultLocalPaths[0], 'silent.mp4')).codecs).toEqual(['h264']);
    } finally {
      await fetch(service.url + '/__stand-in/settings', { method: 'DELETE' });
    }
  });

  it('answers analyses by kind from the fixtures, intact or as a test names them', async () => {
    const submit = async (kind, path = '/prompts/image-analysis', taskType = 'image_analysis') =>
      finished((await api(path, { taskType, prompt: 'x', params: { analysisKind: kind } })).body.task_id);
    const merged = await submit('image_to_video_merged_analysis');
    expect(JSON.parse(merged.resultLocalPaths[0]).directions[0].direction_id).toBe('product_demo');
    await control('settings', { storyboardFixtures: { image_to_video_merged_analysis: 'merged-prose.txt' } });
    expect((await submit('image_to_video_merged_analysis')).resultLocalPaths[0]).not.toContain('directions');
    await fetch(service.url + '/__stand-in/settings', { method: 'DELETE' });
    const clone = await submit('shot_list', '/tasks/submit/video-clone-analysis', 'video_clone_analysis');
    expect(clone.resultLocalPaths[0]).toContain('shots');
  });

  it('fails the chosen tasks of a type, at submission or when they end', async () => {
    await control('task-failures', {
      rules: [
        { taskType: 'drawing', after: 1, times: 1, errorMessage: '绘图失败' },
        { taskType: 'image_to_video', after: 1, stage: 'submit', errorMessage: '提交被拒' },
      ],
    });
    const draw = async () =>
      finished((await api('/tasks/drawing', { taskType: 'drawing', prompt: 'a' })).body.task_id);
    const outcomes = [await draw(), await draw(), await draw()].map((t) => t.status);
    expect(outcomes).toEqual(['completed', 'failed', 'completed']);
    const body = { taskType: 'image_to_video', duration: 1 };
    const videos = [
      await api('/tasks/submit/image-to-video', body),
      await api('/tasks/submit/image-to-video', body),
    ];
    expect(videos.map((v) => v.status)).toEqual([200, 500]);
    expect(videos[1].body.detail).toBe('提交被拒');
    await fetch(service.url + '/__stand-in/task-failures', { method: 'DELETE' });
  });

  it('records a browser composition and answers its result', async () => {
    const req = {
      root_path: '',
      shots: [
        { index: 1, video_path: '功能图/MASS-半成品/a.mp4', narration_path: '功能图/MASS-半成品/a.mp3' },
        { index: 2, video_path: '功能图/MASS-半成品/b.mp4' },
      ],
      output_file_name: 'film.mp4',
      output_category: '功能图/商品视频',
    };
    const { status, body } = await api('/media/compose-final-video', req);
    expect(status).toBe(200);
    expect(body).toEqual({
      output_path: '功能图/商品视频/film.mp4',
      mode: 'compose_with_narration',
      input_count: 2,
      has_narration: true,
      has_background_music: false,
    });
    expect(service.state.composeRequests.at(-1)).toEqual(req);
  });
});
