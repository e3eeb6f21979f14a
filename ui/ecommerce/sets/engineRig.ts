// What the set engine's flow tests share: the stand-in signed in and the fake host, started once per test
// file; before each test the client pointed at the stand-in with its requests, switches and position
// behaviours cleared and a fresh shop folder; after it, the engines the test made disposed. The hooks are
// the test file's own (vitest's), handed in.
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { installFakeHost, type FakeHost } from '@test/fakeHost';
import type { StandIn } from '@test/standIn';
import { keepSignedIn, pointClientAt, startSignedIn, waitFor, type Toast } from '@test/taskHarness';
import { useStore } from '@core/session/store';
import { taskStream } from '@core/tasks/taskStream';
import type { SetEngine } from './setEngine';

type Hook = (fn: () => unknown) => void;

export interface EngineRig {
  service: StandIn;
  host: FakeHost;
  /** The shop folder of the running test, and its number (the tests' count so far). */
  root: string;
  shop: number;
  toasts: Toast[];
}

/**
 * Installs the shared hooks; `bind` is called with the rig whenever a part of it changes, so that a test
 * file keeps its own names for them. Returns the list of the running test's engines, disposed after it.
 */
export function setEngineRig(
  hooks: { beforeAll: Hook; afterAll: Hook; beforeEach: Hook; afterEach: Hook },
  folder: string,
  bind: (rig: EngineRig) => void,
): SetEngine[] {
  const rig = { shop: 0 } as EngineRig;
  const engines: SetEngine[] = [];
  keepSignedIn();
  hooks.beforeAll(async () => {
    rig.service = await startSignedIn();
    rig.host = installFakeHost();
    bind(rig);
  });
  hooks.afterAll(async () => {
    taskStream.disconnect();
    rig.host.dispose();
    await rig.service.close();
  });
  hooks.beforeEach(async () => {
    ({ toasts: rig.toasts } = await pointClientAt(rig.service));
    rig.service.state.requests.length = 0;
    rig.service.switches.reset();
    rig.service.state.positionBehaviour.clear();
    rig.service.state.taskBehaviour.durationMs = 200;
    rig.root = join(rig.host.dir, `${folder}${++rig.shop}`);
    useStore.setState({
      runningTasks: [],
      currentProject: { id: 's', name: '小店', rootPath: rig.root } as any,
    });
    bind(rig);
  });
  hooks.afterEach(() => {
    for (const e of engines.splice(0)) e.dispose();
  });
  return engines;
}

/**
 * Writes an inpainted picture at `file` (a gallery folder and a name) of the shop `root` and registers it
 * for `positionId`, with `sourcePath` when given: the picture's path.
 */
export async function registerInpaintAt(
  engine: SetEngine,
  { host, root }: { host: FakeHost; root: string },
  positionId: string,
  file: string,
  sourcePath?: string,
): Promise<string> {
  const at = file.lastIndexOf('/');
  const saveFolder = file.slice(0, at);
  const fileName = file.slice(at + 1);
  const savedPath = host.write(root, saveFolder, fileName, new Uint8Array([137, 80]));
  await engine.registerInpaint(
    positionId,
    { savedPath, fileName, saveFolder, ...(sourcePath ? { sourcePath } : {}) },
    root,
  );
  return savedPath;
}

/** Ends now the held drawings (`hold`) of a position. */
export function finishPosition(service: StandIn, positionId: string) {
  for (const t of service.state.tasks.values() as Iterable<any>) {
    if (t.params?.position_id === positionId && typeof t.finishNow === 'function') t.finishNow();
  }
}

/** What a test reads of a set folder (`dir`, below the running test's shop `rootOf()`). */
export function setFolderReaders(rootOf: () => string, ...dir: string[]) {
  const folder = () => join(rootOf(), ...dir);
  const manifestOf = (groupId: string) =>
    JSON.parse(readFileSync(join(folder(), `_set_${groupId}.json`), 'utf8'));
  const pngs = () => (existsSync(folder()) ? readdirSync(folder()).filter((n) => n.endsWith('.png')) : []);
  /** The file names the set's manifest registers, sorted. */
  const registeredFiles = (groupId: string): string[] =>
    manifestOf(groupId)
      .images.filter((s: { fileName?: string }) => s.fileName)
      .map((s: { fileName: string }) => s.fileName)
      .sort();
  /** Every image file anywhere in the shop (the poller would save into another folder). */
  function allImages(at = rootOf()): string[] {
    if (!existsSync(at)) return [];
    return readdirSync(at).flatMap((n) => {
      const p = join(at, n);
      return statSync(p).isDirectory() ? allImages(p) : /\.(png|jpe?g)$/.test(n) ? [p] : [];
    });
  }
  /** The manifest once all its positions have succeeded: it is written after the board, so a read mid-write is tried again. */
  const settledManifest = (groupId: string) =>
    waitFor(() => {
      try {
        const read = manifestOf(groupId);
        return read.images.every((s: { status: string }) => s.status === 'success') && read;
      } catch {
        return undefined;
      }
    }, 30000);
  return { folder, manifestOf, pngs, registeredFiles, allImages, settledManifest };
}
