// Test equipment of the task runtime: the stand-in service on a free loopback port with a signed-in seller,
// the client pointed at it, an image codec that reads and writes PNG headers only (the test page has no
// canvas), a memory store for the product-image cache, and a recorder of toasts.
import { afterAll, afterEach, beforeAll, beforeEach } from 'vitest';
import { blobBytes } from '@core/tasks/referenceImageNormalizer';
import { installFakeHost, type FakeHost } from './fakeHost';
import { startStandIn, type StandIn } from './standIn';

type StandInService = StandIn;

export interface Toast {
  type: string;
  content: string;
  key?: string;
  duration?: number;
}

/** A PNG that holds only its signature and header: enough for the fake codec and for the stand-in. */
export function pngHeaderBytes(width: number, height: number, padding = 0): Uint8Array {
  const out = new Uint8Array(8 + 25 + padding);
  out.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], 0);
  const view = new DataView(out.buffer);
  view.setUint32(8, 13);
  out.set([0x49, 0x48, 0x44, 0x52], 12);
  view.setUint32(16, width);
  view.setUint32(20, height);
  out.set([8, 6, 0, 0, 0], 24);
  return out;
}

export function pngSize(bytes: Uint8Array): { width: number; height: number } {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return { width: view.getUint32(16), height: view.getUint32(20) };
}

export function dataUrlBytes(dataUrl: string): Uint8Array {
  const b64 = dataUrl.slice(dataUrl.indexOf(',') + 1);
  return Uint8Array.from(Buffer.from(b64, 'base64'));
}

/**
 * A codec over header-only PNGs. `sizeOf(w, h)` decides how large the encoded PNG is, so a test can make
 * large sizes too big; `encoded` lists every size that was encoded.
 */
export function headerCodec(sizeOf: (w: number, h: number) => number = () => 0) {
  const encoded: Array<[number, number]> = [];
  return {
    encoded,
    async decode(blob: Blob) {
      const bytes = await blobBytes(blob);
      if (bytes.length < 24 || bytes[1] !== 0x50) throw new Error('not a png');
      const { width, height } = pngSize(bytes);
      return { width, height, source: bytes };
    },
    async encodePng(_image: unknown, width: number, height: number) {
      encoded.push([width, height]);
      return new Blob([pngHeaderBytes(width, height, sizeOf(width, height)) as BlobPart], {
        type: 'image/png',
      });
    },
  };
}

export function memoryBackend() {
  const map = new Map<string, unknown>();
  return {
    map,
    get: async (k: string) => map.get(k),
    set: async (k: string, v: unknown) => {
      map.set(k, v);
    },
    del: async (k: string) => {
      map.delete(k);
    },
  };
}

/** `blob:` addresses for test blobs: fetch answers them from memory and passes everything else on. */
export function installBlobUrls() {
  const blobs = new Map<string, { bytes: Uint8Array; type: string }>();
  const realFetch = globalThis.fetch;
  let n = 0;
  const fakeFetch = (input: any, init?: any) => {
    const url = typeof input === 'string' ? input : String(input?.url ?? input);
    if (url.startsWith('blob:')) {
      const blob = blobs.get(url);
      return Promise.resolve(
        blob
          ? new Response(blob.bytes as BodyInit, { headers: { 'Content-Type': blob.type } })
          : new Response('', { status: 404 }),
      );
    }
    return realFetch(input, init);
  };
  globalThis.fetch = fakeFetch as typeof fetch;
  return {
    add(bytes: Uint8Array, type = 'image/png'): string {
      const url = `blob:http://localhost/test-${++n}`;
      blobs.set(url, { bytes, type });
      return url;
    },
    restore() {
      globalThis.fetch = realFetch;
    },
  };
}

export const SELLER_TOKEN = 'test-seller-token';

/** Storage is cleared after every test; this puts the seller's token back before each one. */
export function keepSignedIn(): void {
  beforeEach(() => localStorage.setItem('amq_token', SELLER_TOKEN));
}

/** Starts the stand-in, signs the seller in (token in storage) and returns it. */
export async function startSignedIn(): Promise<StandIn> {
  const service = await startStandIn();
  service.state.sessions.set(SELLER_TOKEN, 1);
  localStorage.setItem('amq_token', SELLER_TOKEN);
  return service;
}

/**
 * The stand-in for a whole file, the seller signed in: started before the file's first test (and handed to
 * `take`), closed with the task socket after its last.
 */
export function standInForFile(take: (service: StandInService) => void): void {
  keepSignedIn();
  let service: StandInService;
  beforeAll(async () => {
    service = await startSignedIn();
    take(service);
  });
  afterAll(async () => {
    const { taskStream } = await import('@core/tasks/taskStream');
    taskStream.disconnect();
    await service.close();
  });
}

/** The stand-in and a fake host whose test shop (its folder `root`) is the store's current project. */
export interface ShopRig {
  service: StandInService;
  host: FakeHost;
  root: string;
}

/**
 * `standInForFile` with a shop: before each test a fresh fake host with the shop "测试店" open, the client
 * pointed at the stand-in, the poller reset, no running tasks, and the stand-in's tasks succeeding in 100 ms
 * with files. The rig's fields are set once the tests run.
 */
export function shopRigForFile(): ShopRig {
  const rig = {} as ShopRig;
  standInForFile((s) => {
    rig.service = s;
    (URL as any).createObjectURL ??= () => 'blob:http://localhost/result';
  });
  beforeEach(async () => {
    await pointClientAt(rig.service);
    const { resetTaskPollerState } = await import('@core/tasks/taskPoller');
    const { useStore } = await import('@core/session/store');
    resetTaskPollerState();
    rig.host = installFakeHost();
    rig.root = rig.host.dir + '/shop';
    rig.service.switches.reset();
    Object.assign(rig.service.state.taskBehaviour, {
      durationMs: 100,
      fail: false,
      base64: false,
      scheduleMs: [],
      hold: false,
    });
    useStore.setState({ runningTasks: [], currentProject: { id: 1, name: '测试店', rootPath: rig.root } });
  });
  afterEach(() => rig.host.dispose());
  return rig;
}

/** Before a test: the client pointed at the stand-in, the catalogue's models stored, its requests forgotten. */
export async function freshClient(service: StandInService): Promise<{ toasts: Toast[] }> {
  const pointed = await pointClientAt(service);
  localStorage.setItem('modelConfigs', JSON.stringify(service.state.models));
  service.state.requests.length = 0;
  return pointed;
}

/** Points the (freshly imported) client modules at the stand-in and records toasts. */
export async function pointClientAt(service: StandInService): Promise<{ toasts: Toast[] }> {
  const { http } = await import('@core/service/apiClient');
  const { setTaskSocketBase } = await import('@core/tasks/taskStream');
  const { useStore } = await import('@core/session/store');
  http.defaults.baseURL = service.url + '/api/v1';
  setTaskSocketBase(service.url.replace(/^http/, 'ws') + '/api/v1');
  localStorage.setItem('amq_token', SELLER_TOKEN);
  useStore.setState({ token: SELLER_TOKEN });
  return { toasts: await recordToasts() };
}

/** Records, from now on, the toasts shown through the store's message API. */
export async function recordToasts(): Promise<Toast[]> {
  const { useStore } = await import('@core/session/store');
  const toasts: Toast[] = [];
  const record = (type: string) => (args: any) =>
    toasts.push(typeof args === 'string' ? { type, content: args } : { type, ...args });
  useStore.setState({
    messageApi: {
      success: record('success'),
      warning: record('warning'),
      error: record('error'),
      info: record('info'),
    },
  });
  return toasts;
}

/** Requests the stand-in saw for a path (after "/api/v1"). */
export function requestsTo(service: StandInService, path: string): any[] {
  return service.state.requests.filter((r: any) => r.path === path);
}

/**
 * Waits until `probe` answers something, polling every 20 ms. The limit only ends a wait whose condition never
 * comes; it is generous, so a loaded two-core machine does not fail a test that would pass.
 */
export async function waitFor<T>(probe: () => T | undefined | null | false, timeoutMs = 30000): Promise<T> {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const v = probe();
    if (v) return v;
    if (Date.now() > until) throw new Error('condition not met in time');
    await new Promise((r) => setTimeout(r, 20));
  }
}
