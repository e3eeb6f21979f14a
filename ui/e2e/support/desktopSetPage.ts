// The set pages inside the desktop host: the suite's signed-in host with the page's results folder, and its
// steps (the page opened, product photos put into its picker, the analysis pressed once it is enabled, two
// photos analysed with every slot chosen).
import { join } from 'node:path';
import { expect } from 'vitest';
import { PAGE_ORIGIN } from './host';
import { IN_PAGE, pageScript, savedSets, type PageScript } from './pageScript';
import { solidPng } from './png';
import { signedInHost } from './signedInHost';
import type { WebDriverSession } from './webdriver';

/**
 * A set page's suite: the host signed in with `shop` (its tasks taking 400 ms), the page's results folder
 * "功能图/`folderName`" with its PNGs, set files (`manifestFiles`) and a reader of one (`manifest`), and a
 * page script with `byId`, `buttonOf` and `putFiles`; `generatedSet` presses generate and checks the saved set.
 */
export function setPageSuite(shop: { id: number; name: string }, folderName: string) {
  const host = signedInHost({ shop, configure: (state) => (state.taskBehaviour.durationMs = 400) });
  const folder = join(host.shopRoot, '功能图', folderName);
  const script = pageScript([IN_PAGE.byId, IN_PAGE.buttonOf, IN_PAGE.putFiles], 30000);
  const { pngs, setFiles, readSet } = savedSets(folder);
  /**
   * Presses generate and waits (within `timeoutMs`) for ✓`count`; the folder then holds `count` PNGs and one
   * set file named after its group. Answers that file's name and content.
   */
  const generatedSet = async (s: WebDriverSession, count: number, timeoutMs: number) => {
    await script.run(s, "byId('generate').click()");
    await script.until(
      s,
      `✓${count}`,
      `return byId('set-success')?.textContent === '✓${count}'`,
      [],
      timeoutMs,
    );
    expect(pngs()).toHaveLength(count);
    const [name] = setFiles();
    const m = readSet(name);
    expect(name).toBe(`_set_${m.groupId}.json`);
    return { name, m };
  };
  return {
    generatedSet,
    host,
    folder,
    script,
    run: script.run,
    until: script.until,
    pngs,
    manifestFiles: setFiles,
    manifest: readSet,
  };
}

/** Opens the set page at `route` and waits for its product picker; the script needs `byId`. */
export async function openSetPage(s: WebDriverSession, { until }: PageScript, route: string): Promise<void> {
  await s.navigate(`${PAGE_ORIGIN}${route}`);
  await until(s, 'the page', "return byId('product-images-input')");
}

/**
 * Puts 64×64 product photos of these names and colours into the page's product picker and waits until the
 * page counts them ("商品图（2/8）"); the script needs `byId` and `putFiles`.
 */
export async function putProductPhotos(
  s: WebDriverSession,
  { run, until }: PageScript,
  photos: Array<[string, [number, number, number]]>,
): Promise<void> {
  await run(s, "putFiles('product-images-input', arguments[0])", [
    photos.map(([name, rgb]) => [name, solidPng(64, 64, rgb).toString('base64')]),
  ]);
  await until(
    s,
    `${photos.length} product photos`,
    'return document.body.textContent.includes(arguments[0])',
    [`商品图（${photos.length}/8）`],
  );
}

/** Presses the analysis button (`button`, a page expression) once it is enabled. */
export async function pressAnalysis(
  s: WebDriverSession,
  { until }: PageScript,
  button: string,
): Promise<void> {
  await until(
    s,
    'the analysis button',
    `const b = ${button}; if (b && !b.disabled) { b.click(); return true; }`,
  );
}

/**
 * Puts a red and a blue product photo, runs the analysis (`button`, a page expression) and, once it is done,
 * checks every slot with the `selectAll` button; waits until the page counts `count` chosen (`what`).
 */
export async function analyseTwoPhotosAndSelectAll(
  s: WebDriverSession,
  script: PageScript,
  { button, selectAll, what, count }: { button: string; selectAll: string; what: string; count: number },
): Promise<void> {
  await putProductPhotos(s, script, [
    ['a.png', [200, 60, 60]],
    ['b.png', [60, 60, 200]],
  ]);
  await pressAnalysis(s, script, button);
  await script.until(s, 'the analysis', "return !byId('generate')?.disabled", [], 60000);
  await script.run(s, `byId('${selectAll}').click()`);
  await script.until(s, what, `return byId('enabled-count')?.textContent === '已选 ${count}'`);
}
