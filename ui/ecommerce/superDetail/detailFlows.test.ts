// The super detail page's runs against the stand-in over HTTP, with a shop folder on disk behind the fake
// host: submissions, the guard, a regeneration during a run, removing positions and the video request.
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { StandIn } from '@test/standIn';
import { requestsTo, waitFor, type Toast } from '@test/taskHarness';
import { DEFAULT_FONT_SETTINGS } from '@kit/controls/fontPrompt';
import { DEFAULT_PRODUCT_FIDELITY } from '@kit/controls/productFidelity';
import { GALLERY_UPDATED_EVENT } from '@media/fileSystem';
import { createSetEngine, type SetEngine } from '../sets/setEngine';
import { setEngineRig, setFolderReaders } from '../sets/engineRig';
import { buildSuperPagePrompt } from './pagePrompt';
import { parseSuperAnalysis } from './analysisReading';
import type { SuperDetailAnalysis } from './analysis';
import {
  detailGuard,
  detailHeader,
  detailMetadata,
  detailProfile,
  detailSubmission,
  titleParts,
  type RunSettings,
} from './detailEngine';
import { requestVideo } from './api';
import { fetchableAddress } from './detailSetFile';
import { DEFAULT_STRUCTURE, directionLabel, freshParams } from './params';

let service: StandIn;
let root: string;
let shop: number;
let toasts: Toast[];
const engines = setEngineRig({ beforeAll, afterAll, beforeEach, afterEach }, 'detail', (rig) => {
  ({ service, root, shop, toasts } = rig);
});

const engine = () => {
  const e = createSetEngine({
    ...detailProfile,
    pageKey: `detail-test-${shop}`,
    persist: undefined,
    pollOptions: { timeoutMs: 300000, intervalMs: 100, preferWebSocket: false },
    regeneratePollOptions: { timeoutMs: 300000, intervalMs: 100, preferWebSocket: false },
  });
  engines.push(e);
  return e;
};

const { folder, manifestOf, pngs, registeredFiles } = setFolderReaders(() => root, '功能图', '超能详情');
const PRODUCT = 'data:image/png;base64,' + Buffer.from('product').toString('base64');

function settings(structure: string[], over: Partial<RunSettings> = {}): RunSettings {
  return {
    form: { ...freshParams(), structure, productTitle: '保温杯', drawingModel: 'nano-banana-2' },
    productImages: [PRODUCT],
    brandImageUrl: '',
    drawingLocked: false,
    fidelity: { ...DEFAULT_PRODUCT_FIDELITY },
    ...over,
  };
}
const promptOf = (s: RunSettings, key: string, analysis: SuperDetailAnalysis | null) =>
  buildSuperPagePrompt({
    editableText: '',
    analysis,
    directionKey: key,
    form: s.form,
    font: DEFAULT_FONT_SETTINGS,
    productImageCount: s.productImages.length,
    brandImageCount: 0,
    productFidelityText: '',
  });
const runOf = (s: RunSettings, analysis: SuperDetailAnalysis | null = null) => ({
  rootPath: root,
  storeName: '小店',
  positions: s.form.structure.map((k) => ({ positionId: k, positionLabel: directionLabel(k) })),
  titleParts: titleParts(s.form, '小店'),
  header: detailHeader(s),
  submission: (p: { positionId: string }) =>
    detailSubmission(s, p.positionId, promptOf(s, p.positionId, analysis)),
  guard: detailGuard,
  metadata: (p: { positionId: string; positionLabel: string }, ctx: { prompt: string }) =>
    detailMetadata(s, { positionId: p.positionId, positionLabel: p.positionLabel, prompt: ctx.prompt }),
});
const behave = (id: string, b: Record<string, unknown>) => service.state.positionBehaviour.set(id, b);
/** The regeneration of the "首屏KV" position with `prompt`. */
const kvRegeneration = (s: RunSettings, prompt: string): Parameters<SetEngine['regenerate']>[0] => ({
  rootPath: root,
  storeName: '小店',
  positionId: 'kv',
  position: { positionId: 'kv', positionLabel: '首屏KV' },
  titleParts: titleParts(s.form, '小店'),
  submission: () => detailSubmission(s, 'kv', prompt),
  metadata: (p, ctx) =>
    detailMetadata(s, { positionId: p.positionId, positionLabel: p.positionLabel, prompt: ctx.prompt }),
});

describe('a super detail run', () => {
  it('twelve ticked, two refused: ten queued, two failed in tick order, shop-named files, no set-file event', async () => {
    behave('pain_point', { refuse: true });
    behave('packaging', { refuse: true });
    const events: string[] = [];
    const listen = (e: Event) => events.push((e as CustomEvent).detail.path);
    window.addEventListener(GALLERY_UPDATED_EVENT, listen);
    const e = engine();
    const s = settings(DEFAULT_STRUCTURE, { drawingLocked: true });
    const running = e.generate(runOf(s));
    await waitFor(() => e.board.get().tasks.length === 12);
    const first = e.board.get().tasks;
    expect(first.map((t) => t.status)).toEqual(
      DEFAULT_STRUCTURE.map((k) => (k === 'pain_point' || k === 'packaging' ? 'failed' : 'queued')),
    );
    expect(first.filter((t) => t.status === 'failed').map((t) => [t.positionId, t.error])).toEqual([
      ['pain_point', '提交失败'],
      ['packaging', '提交失败'],
    ]);
    expect(toasts.map((t) => t.content)).toContain('已提交 10 个位置，结果到达后自动显示');
    await running;
    window.removeEventListener(GALLERY_UPDATED_EVENT, listen);
    const { groupId, tasks } = e.board.get();
    expect(groupId).toMatch(/^dt-\d+-[0-9a-z]{6}$/);
    expect(tasks.filter((t) => t.status === 'success')).toHaveLength(10);
    // A locked drawing model is left to the service.
    const bodies = requestsTo(service, '/tasks/drawing').map((r: any) => r.body);
    expect(bodies).toHaveLength(12);
    expect(bodies.every((b: any) => !b.model)).toBe(true);
    expect(bodies[0]).toMatchObject({
      position_id: 'kv',
      position_label: '首屏KV',
      image_url: expect.any(String),
    });
    expect(pngs().every((n) => /^超能详情-\d{3}-小店\.png$/.test(n))).toBe(true);
    expect(pngs()).toHaveLength(10);
    const m = manifestOf(groupId!);
    expect(m).toMatchObject({ groupId, productTitle: '保温杯', params: { structure: DEFAULT_STRUCTURE } });
    expect(registeredFiles(groupId!)).toEqual(pngs().sort());
    // Every saved picture announced itself; the set file never did.
    expect(events.filter((p) => p.endsWith('.json'))).toEqual([]);
    expect(events.filter((p) => p.endsWith('.png'))).toHaveLength(10);
  });

  it('a brief carrying analysis-layer text stops the whole run before any submission', async () => {
    const e = engine();
    e.board.set({ tasks: [], groupId: 'dt-1-keepme' });
    const analysis = parseSuperAnalysis('{"product":{"productName":"杯"}}')!;
    analysis.directions.scene.visualFocus = '照抄 方向key必须全覆盖 的要求';
    await e.generate(runOf(settings(['kv', 'scene']), analysis));
    expect(requestsTo(service, '/tasks/drawing')).toHaveLength(0);
    expect(toasts.map((t) => t.content)).toContain(
      '超能详情/scene 包含分析层内部条款「方向key必须全覆盖」，已阻止提交',
    );
    expect(e.board.get()).toMatchObject({ groupId: 'dt-1-keepme', generating: false });
    expect(existsSync(folder())).toBe(false);
  });

  it('a regeneration during the run loses no entry of the set file', async () => {
    behave('craft', { durationMs: 1500 });
    const e = engine();
    const s = settings(['kv', 'scene', 'craft']);
    const running = e.generate(runOf(s));
    await waitFor(() => e.board.get().tasks.find((t) => t.positionId === 'kv')?.status === 'success', 30000);
    const groupId = e.board.get().groupId!;
    await e.regenerate(kvRegeneration(s, '新的 kv'));
    await running;
    const m = manifestOf(groupId);
    expect(m.images.map((x: any) => [x.positionId, x.status])).toEqual([
      ['kv', 'success'],
      ['scene', 'success'],
      ['craft', 'success'],
    ]);
    const kv = e.board.get().tasks.find((t) => t.positionId === 'kv')!;
    expect(kv.versions).toHaveLength(2);
    expect(m.images[0]).toMatchObject({ prompt: '新的 kv', fileName: kv.versions[1].fileName });
    expect(pngs()).toHaveLength(4);
  });

  it('regenerating a position of a set loaded from the service saves its picture and writes no set file', async () => {
    const e = engine();
    const s = settings(['kv']);
    // As "加载历史套图" leaves it: the service's task number as group id, the service's picture, no set file.
    e.board.set({
      groupId: 'dt-1700000000000-abcdef',
      tasks: [
        {
          positionId: 'kv',
          positionLabel: '首屏KV',
          taskId: '',
          status: 'success',
          versions: [{ url: 'https://cdn.example/kv.png', createdAt: '', prompt: '' }],
          currentVersion: 0,
          prompt: '',
        },
      ],
    });
    await e.regenerate(kvRegeneration(s, '新的 kv'));
    const kv = e.board.get().tasks[0];
    expect(kv).toMatchObject({ status: 'success', currentVersion: 1, prompt: '新的 kv' });
    expect(pngs()).toEqual([kv.versions[1].fileName]);
    expect(kv.versions[1].fileName).toMatch(/^超能详情-\d{3}-小店\.png$/);
    expect(readdirSync(folder()).filter((n) => n.startsWith('_set_'))).toEqual([]);
  });

  it('removing positions rewrites the set file and removing the last one deletes it', async () => {
    const e = engine();
    await e.generate(runOf(settings(['kv', 'scene'])));
    const groupId = e.board.get().groupId!;
    const file = join(folder(), `_set_${groupId}.json`);
    await e.removeSlot(root, groupId, 'kv');
    expect(manifestOf(groupId).images.map((x: any) => x.positionId)).toEqual(['scene']);
    await e.removeSlot(root, groupId, 'scene');
    expect(existsSync(file)).toBe(false);
  });

  it('the video request carries an address the service can fetch, never the saved file or a blob', async () => {
    const e = engine();
    await e.generate(runOf(settings(['kv'])));
    const v = e.board.get().tasks[0].versions[0];
    expect(v.localPath).toBeTruthy();
    const address = await fetchableAddress(v, root, 'blob:http://localhost/whatever');
    const reply = await requestVideo({
      image_url: address,
      position_id: 'kv',
      position_label: '首屏KV',
      model: 'm',
    });
    const sent = service.state.detailPage.videoRequests.at(-1);
    expect(sent.image_url).toBe(address);
    expect(sent.image_url).toMatch(/^http:\/\/[^/]+\/api\/v1\/media\/uploads\//);
    expect(sent.prompt).toBe('');
    expect(reply.success).toBe(true);
    const video = new Uint8Array(await (await fetch(reply.video_url!)).arrayBuffer());
    expect(Buffer.from(video.subarray(4, 8)).toString()).toBe('ftyp');
    // An address the service cannot fetch is answered as a failure.
    const refused = await requestVideo({
      image_url: 'blob:x',
      position_id: 'kv',
      position_label: '首屏KV',
      model: 'm',
    });
    expect(refused).toMatchObject({ success: false, message: '无法读取图片地址' });
  });
});
