// Runs inside the desktop host's web view: the shop-folder layer against the real native commands. The shop
// root is a fresh folder that the harness names in window.__AMBERMOOR_E2E_SHOP_ROOT__ (or passes in).
import {
  createProjectStructure,
  listGalleryFiles,
  listProjectFiles,
  readFile,
  readProjectMeta,
  saveGalleryFile,
} from '@core/shop/projectFs';

export interface ScenarioReport {
  root: string;
  failures: string[];
  saved: string[];
}

const png = (marker: number) =>
  new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, marker, marker, marker]);
const same = (a: Uint8Array, b: Uint8Array) => a.length === b.length && a.every((v, i) => v === b[i]);

/** Every failure found; an empty list means the scenario passed. */
export async function projectFsScenario(rootPath?: string): Promise<ScenarioReport> {
  const root =
    rootPath ??
    (window as unknown as { __AMBERMOOR_E2E_SHOP_ROOT__?: string }).__AMBERMOOR_E2E_SHOP_ROOT__ ??
    '';
  const failures: string[] = [];
  const saved: string[] = [];
  const expect = (ok: boolean, what: string) => {
    if (!ok) failures.push(what);
  };
  if (!root) return { root, failures: ['no shop root given'], saved };
  try {
    await createProjectStructure(root);
    const top = (await listProjectFiles(root, '')).filter((e) => e.is_dir).map((e) => e.name);
    for (const name of ['作品库', '素材库', '功能图', '视频', '草稿', '用户数据'])
      expect(top.includes(name), `missing folder ${name}`);
    const galleries = (await listGalleryFiles(root)).filter((e) => e.is_dir).map((e) => e.name);
    expect(
      galleries.length === 17 && galleries.includes('白底图生成'),
      `gallery folders: ${galleries.join(',')}`,
    );
    const meta = await readProjectMeta(root);
    expect(meta?.version === '1.0', 'projectMeta.json missing or without version 1.0');

    const first = png(1);
    const second = png(2);
    saved.push(await saveGalleryFile(root, 'baidi-tu', 'product.png', first));
    saved.push(await saveGalleryFile(root, 'baidi-tu', 'product.png', second));
    expect(/白底图生成[\\/]+product\.png$/.test(saved[0]), `first save went to ${saved[0]}`);
    expect(/白底图生成[\\/]+product-001\.png$/.test(saved[1]), `second save went to ${saved[1]}`);

    const listed = (await listGalleryFiles(root, 'baidi-tu')).map((e) => e.name);
    expect(listed.join(',') === 'product-001.png,product.png', `listing: ${listed.join(',')}`);
    expect(same(await readFile(root, 'gallery/baidi-tu', 'product.png'), first), 'product.png was changed');
    expect(
      same(await readFile(root, 'gallery/baidi-tu', 'product-001.png'), second),
      'product-001.png has other bytes',
    );
  } catch (e) {
    failures.push(`failed: ${e instanceof Error ? e.message : String(e)}`);
  }
  return { root, failures, saved };
}
