// The post-process editor's colour adjustment (brightness, contrast, saturation computed per pixel) on a
// 4096×4096 picture in Chromium, as a ratio to the bare getImageData/putImageData round trip of the same
// canvas in the same run. Usage: node adjust_bench.mjs <bundled adjust script> [runs]
import { chromium } from 'playwright-core';

const script = process.argv[2];
const runs = Number(process.argv[3] ?? 7);
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu'],
});
try {
  const page = await browser.newPage();
  await page.setContent('<!doctype html><canvas id="c"></canvas>');
  await page.addScriptTag({ path: script });
  const result = await page.evaluate((runs) => {
    const side = 4096;
    const canvas = document.getElementById('c');
    canvas.width = side;
    canvas.height = side;
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    const g = ctx.createLinearGradient(0, 0, side, side);
    g.addColorStop(0, 'rgb(100,150,200)');
    g.addColorStop(1, 'rgb(220,40,40)');
    ctx.fillStyle = g;
    ctx.fillRect(0, 0, side, side);
    const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
    const time = (fn) => {
      fn();
      const t = [];
      for (let i = 0; i < runs; i++) {
        const t0 = performance.now();
        fn();
        t.push(performance.now() - t0);
      }
      return median(t);
    };
    const roundTrip = time(() => ctx.putImageData(ctx.getImageData(0, 0, side, side), 0, 0));
    const adjust = time(() => {
      const data = ctx.getImageData(0, 0, side, side);
      window.PostProcessModel.adjustPixels(data.data, { brightness: 120, contrast: 80, saturation: 50 });
      ctx.putImageData(data, 0, 0);
    });
    return { roundTrip, adjust };
  }, runs);
  console.log(
    `adjust 4096×4096: ${result.adjust.toFixed(0)} ms; getImageData/putImageData ${result.roundTrip.toFixed(0)} ms; ratio ${(result.adjust / result.roundTrip).toFixed(1)}`,
  );
} finally {
  await browser.close();
}
