// Steps of the set pages inside the desktop host: product photos put into the page's picker, and the
// analysis pressed once its button is enabled.
import type { PageScript } from './pageScript';
import { solidPng } from './png';
import type { WebDriverSession } from './webdriver';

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
