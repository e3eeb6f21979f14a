// @vitest-environment node
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  ALL_VIDEO_DURATIONS,
  audioExtensionOf,
  fetchMediaBytes,
  getCapForModel,
  imageExtensionOf,
  keyframeSizeFor,
  nearestSupportedDuration,
  PERMISSIVE_VIDEO_CAPABILITY,
  pickShotReferenceImages,
  splitKeyframeReferences,
  syncModelDefaults,
  VIDEO_DIRECTIONS,
  VIDEO_MODEL_CAPABILITIES,
  videoExtensionOf,
} from './modelCapabilities';
import type { PersonaPolicy } from './types';

const SORA = 'runninghub-sora2-image-to-video';
const VOE = 'runninghub-voe3.1-pro-image-to-video';
const GROK = 'runninghub-grok1.5-reference-image-video';
const SEEDANCE = 'runninghub-seedance-2.0-multimodal-video';
const MINI = 'runninghub-seedance-2.0-mini-multimodal-video';
const H3 = 'runninghub-h3-ref2v';
const catalogue = [
  { id: 11, model_name: VOE },
  { id: 12, modelName: H3 },
  { id: 13, model_name: 'unknown-video' },
  ...[SORA, GROK, SEEDANCE, MINI].map((name, i) => ({ id: 20 + i, model_name: name })),
];
const required: PersonaPolicy = {
  storyboardRequirement: 'required',
  identityUsage: 'exact',
  styleTransferAllowed: true,
  commercialUseRisks: [],
};

describe('capabilities', () => {
  it('keeps the six rows in order with their lists', () => {
    expect(Object.keys(VIDEO_MODEL_CAPABILITIES)).toEqual([SORA, VOE, GROK, SEEDANCE, MINI, H3]);
    expect(VIDEO_MODEL_CAPABILITIES[GROK].durations).toEqual([
      '-1',
      '6',
      '7',
      '8',
      '9',
      '10',
      '11',
      '12',
      '13',
      '14',
      '15',
      '20',
      '25',
      '30',
    ]);
    expect(VIDEO_MODEL_CAPABILITIES[GROK].resolutions).toEqual(['720p', '480p']);
    expect(VIDEO_MODEL_CAPABILITIES[GROK].imagePolicy).toBeUndefined();
    expect(ALL_VIDEO_DURATIONS).toHaveLength(16);
  });

  it('finds a row through the catalogue by id or model name, else the permissive default', () => {
    expect(getCapForModel('11', catalogue)).toBe(VIDEO_MODEL_CAPABILITIES[VOE]);
    expect(getCapForModel('12', catalogue)).toBe(VIDEO_MODEL_CAPABILITIES[H3]);
    expect(getCapForModel(VOE.toUpperCase(), catalogue)).toBe(VIDEO_MODEL_CAPABILITIES[VOE]);
    expect(getCapForModel('13', catalogue)).toBe(PERMISSIVE_VIDEO_CAPABILITY);
    expect(getCapForModel('', catalogue)).toBe(PERMISSIVE_VIDEO_CAPABILITY);
    expect(getCapForModel(VOE, [])).toBe(PERMISSIVE_VIDEO_CAPABILITY);
  });

  it('fits the choices to a selected model and leaves them without a row', () => {
    const chosen = { duration: '15', ratio: '1:1', resolution: '480p' };
    expect(syncModelDefaults('11', chosen, catalogue)).toEqual({
      selectedVideoModel: '11',
      duration: '8',
      ratio: '16:9',
      resolution: '720p',
    });
    expect(syncModelDefaults('12', chosen, catalogue)).toEqual({
      selectedVideoModel: '12',
      duration: '15',
      ratio: '1:1',
      resolution: '',
    });
    expect(syncModelDefaults('13', chosen, catalogue)).toEqual({ selectedVideoModel: '13', ...chosen });
  });

  it.each([
    ['12', SORA, 10],
    ['12.5', SORA, 15],
    ['abc', SORA, 10],
    ['-1', SEEDANCE, 4],
    ['-1', MINI, 4],
    ['-1', GROK, 6],
    [30, GROK, 30],
  ])('the nearest duration of %j on %s is %d', (wanted, model, seconds) => {
    expect(nearestSupportedDuration(wanted, VIDEO_MODEL_CAPABILITIES[model].durations)).toBe(seconds);
  });

  it('breaks ties upwards and returns the wish when no positive duration is allowed', () => {
    expect(nearestSupportedDuration(7, ['6', '8'])).toBe(8);
    expect(nearestSupportedDuration('12.5', ['-1'])).toBe(12.5);
    expect(nearestSupportedDuration('x', [])).toBe(0);
  });
});

describe('image budgets', () => {
  const products = ['p1', '', 'p2', 'p1', 'p3'];
  const styles = ['s1', 'p2', 's2'];

  it('sends the keyframe alone on the single-image row and a product and a style on the three-image row', () => {
    expect(pickShotReferenceImages(VIDEO_MODEL_CAPABILITIES[SORA].maxImages - 1, products, styles)).toEqual(
      [],
    );
    expect(pickShotReferenceImages(VIDEO_MODEL_CAPABILITIES[VOE].maxImages - 1, products, styles)).toEqual([
      { url: 'p1', type: 'product' },
      { url: 's1', type: 'style' },
    ]);
  });

  it('skips empty and repeated addresses', () => {
    expect(pickShotReferenceImages(8, products, styles).map((r) => r.url)).toEqual([
      'p1',
      's1',
      'p2',
      'p3',
      's2',
    ]);
  });

  it('reserves a style slot for a required person', () => {
    const many = ['p1', 'p2', 'p3', 'p4', 'p5', 'p6', 'p7', 'p8'];
    expect(splitKeyframeReferences(required, 7, many, ['s1', 's2'])).toEqual({
      productReferences: many.slice(0, 6),
      styleReferences: ['s1'],
    });
    expect(splitKeyframeReferences(null, 7, many, ['s1'])).toEqual({
      productReferences: many.slice(0, 7),
      styleReferences: [],
    });
    expect(splitKeyframeReferences(required, 7, ['p1'], [])).toEqual({
      productReferences: ['p1'],
      styleReferences: [],
    });
  });

  it('cuts the styles to 7 − products − 1 for a scene anchor and sends it last', () => {
    const split = splitKeyframeReferences(
      required,
      7,
      ['p1', 'p2', 'p3'],
      ['s1', 's2', 's3', 's4', 's5'],
      'anchor',
    );
    expect(split).toEqual({
      productReferences: ['p1', 'p2', 'p3'],
      styleReferences: ['s1', 's2', 's3', 'anchor'],
    });
  });
});

describe('keyframe size and media files', () => {
  it.each([
    ['16:9', '720p', 1820, 1024],
    ['9:16', '1080p', 2048, 3641],
    ['adaptive', '720p', 1280, 720],
    ['1:1', '4k', 1024, 1024],
    ['4:3', '480p', 640, 480],
  ])('%s at %s is %d × %d', (ratio, resolution, width, height) => {
    expect(keyframeSizeFor(ratio, resolution)).toEqual({ width, height });
  });

  it.each([
    [videoExtensionOf, 'data:video/webm;base64,AAA', '.webm'],
    [videoExtensionOf, 'https://x/a.MOV?x=1', '.mov'],
    [videoExtensionOf, '/a/b.m4v', '.m4v'],
    [videoExtensionOf, 'https://x/a', '.mp4'],
    [audioExtensionOf, 'data:audio/wav;base64,AAA', '.wav'],
    [audioExtensionOf, 'a.m4a', '.m4a'],
    [audioExtensionOf, 'a.bin', '.mp3'],
    [imageExtensionOf, 'data:image/jpg;base64,AAA', '.jpg'],
    [imageExtensionOf, 'a.JPEG', '.jpg'],
    [imageExtensionOf, 'a.webp', '.webp'],
    [imageExtensionOf, 'a.gif', '.png'],
  ])('%o of %s is %s', (fn, source, ext) => {
    expect(fn(source)).toBe(ext);
  });
});

describe('fetchMediaBytes', () => {
  let server: Server;
  let base = '';
  beforeAll(async () => {
    server = createServer((req, res) => {
      if (req.url === '/clip.mp4') {
        res.writeHead(200, { 'Content-Type': 'video/mp4' });
        res.end(Buffer.from([1, 2, 3]));
      } else {
        res.writeHead(404);
        res.end();
      }
    });
    await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
    base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  });
  afterAll(() => new Promise<void>((r) => server.close(() => r())));

  it('decodes Base64 and percent-encoded data URLs', async () => {
    expect([...(await fetchMediaBytes('data:video/mp4;base64,AQID', '视频'))]).toEqual([1, 2, 3]);
    expect(new TextDecoder().decode(await fetchMediaBytes('data:text/plain,%E4%BD%A0%20a', '音频'))).toBe(
      '你 a',
    );
  });

  it('fails on a data URL without a comma and on an error status', async () => {
    await expect(fetchMediaBytes('data:video/mp4;base64', '视频')).rejects.toThrow(
      /^视频 data URL 格式无效$/,
    );
    await expect(fetchMediaBytes(`${base}/missing.mp3`, '音频')).rejects.toThrow(/^音频下载失败: HTTP 404$/);
  });

  it('fetches a result address', async () => {
    expect([...(await fetchMediaBytes(`${base}/clip.mp4`, '视频'))]).toEqual([1, 2, 3]);
  });
});

describe('directions', () => {
  it('holds the eight templates in order, product_demo among them', () => {
    expect(VIDEO_DIRECTIONS.map((d) => [d.id, d.label, d.shotCountRange.join('-')])).toEqual([
      ['ugc_seed', 'UGC种草', '4-6'],
      ['drama_sell', '带货短剧', '5-8'],
      ['product_demo', '产品演示', '4-7'],
      ['product_talk', '产品口播', '4-6'],
      ['tvc_ad', 'TVC广告', '4-7'],
      ['pain_solution', '痛点解决', '4-7'],
      ['unboxing', '开箱种草', '4-6'],
      ['reaction_show', '反应展示', '4-6'],
    ]);
    for (const d of VIDEO_DIRECTIONS) {
      expect(d.narrativeArc).toHaveLength(5);
      expect([d.staticFrameRules.length, d.motionRules.length, d.avoidRules.length]).toEqual([4, 4, 4]);
      expect(d.modelHint).toBe('参考图生视频');
      expect(d.adCopy).toBe('');
    }
  });
});

describe('fixed vocabulary', () => {
  // Every value of the page's tables, pinned: a reshaped table must read back exactly as before.
  it('reads back every model row, direction, director setting and voice unchanged', async () => {
    const m = await import('./modelCapabilities');
    expect({
      capabilities: m.VIDEO_MODEL_CAPABILITIES,
      permissive: m.PERMISSIVE_VIDEO_CAPABILITY,
      all: [m.ALL_VIDEO_DURATIONS, m.ALL_VIDEO_RATIOS, m.ALL_VIDEO_RESOLUTIONS],
      directions: m.VIDEO_DIRECTIONS,
      director: [m.DIRECTOR_SETTINGS, m.DEFAULT_DIRECTOR_SETTINGS],
      speech: [m.TTS_VOICES, m.TTS_EMOTIONS, m.TTS_DEFAULTS],
    }).toMatchSnapshot();
  });
});
