// The batch white-background page against the stand-in and a shop folder on disk: twelve sources go out
// together, a source that cannot be read is submitted as its address, results are saved into the
// materials folder "白底图", and without a shop every result is tagged unsaved.
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it, vi } from 'vitest';
import { useStore } from '@core/session/store';
import { UNSAVED_TEXT } from '@kit/taskList';
import { click, typeInto } from '@test/render';
import { shopPage } from '@test/shopPage';
import { inApp } from '@test/fixturesApp';
import { text, untilPasses as until, buttonStarting as button } from '@test/finders';
import { solidPng } from '../../../e2e/support/png';
import WhiteBgPage from './WhiteBgPage';
import { useWhiteBgStore } from './whiteBgTasks';

// The test page has no canvas: the upright re-encoding of a source hands its bytes on as they are.
vi.mock('@core/image/imageExif', async (load) => {
  const real: any = await load();
  return {
    ...real,
    normalizeReferenceImageWithExif: async (file: Blob) => ({ dataUrl: await real.blobToDataUrl(file) }),
  };
});

const dataUrl = (n: number) =>
  'data:image/png;base64,' + solidPng(8, 8, [n * 20, 100, 50]).toString('base64');

const page = shopPage({ id: 3, name: '白底店' }, () => {
  useWhiteBgStore.getState().clearTasks();
});

async function showPage(sources: string[], instruction = '') {
  sessionStorage.setItem('pm_white-bg:sourceImages', JSON.stringify(sources));
  sessionStorage.setItem('pm_white-bg:prompt', instruction);
  await page.show(inApp(<WhiteBgPage />));
}
const finishAll = () => page.finishDrawings();
const materials = () => {
  try {
    return readdirSync(join(page.shopRoot, '素材库', '白底图'));
  } catch {
    return [];
  }
};

describe('batch white background', { timeout: 120000 }, () => {
  it('submits twelve sources together and saves every result into the materials folder', async () => {
    // Every reply is held: all twelve submissions must go out before the first one is answered.
    page.service.switches.set({ path: '/tasks/drawing', hold: true });
    await showPage(
      Array.from({ length: 12 }, (_, i) => dataUrl(i)),
      '提取水杯',
    );
    await click(button('生成白底图'));
    await until(() => expect(page.service.switches.heldCount()).toBe(12));
    page.service.switches.release();
    await until(() => expect(page.toasted()).toContain('已提交 12 个任务，结果生成后自动显示'));
    const posts = page.service.state.requests.filter((r: any) => r.path === '/tasks/drawing').slice(-12);
    expect(posts).toHaveLength(12);
    for (const d of page.service.state.drawings) {
      expect(d.taskType).toBe('white_background');
      expect(d.extra).toMatchObject({ quality: 'high', aspect_ratio: 'auto' });
      expect(d.prompt).toContain('仅保留图片中的「水杯」');
      expect(d.references).toEqual([]);
    }
    await finishAll();
    await until(() => expect(materials()).toHaveLength(12));
    expect(materials().every((n) => /^material_\d+/.test(n))).toBe(true);
    await until(() => expect(text()).toContain('12 成功'));
  });

  it('a source that cannot be read is submitted as its own address', async () => {
    const foreign = 'https://cdn.elsewhere.test/cup.png';
    await showPage([foreign, dataUrl(1)]);
    await until(() => expect(text()).toContain('White studio'));
    await click(button('生成白底图'));
    await until(() => expect(page.service.state.drawings).toHaveLength(2));
    const images = page.service.state.drawings.map((d: any) => d.imageUrl);
    expect(images).toContain(foreign);
    expect(images.filter((u: string) => u !== foreign)[0]).toMatch(/\/media\/uploads\//);
    // The template's text is the prompt when the instruction is empty.
    expect(page.service.state.drawings[0].prompt).toBe('pure white studio background, product centred');
  });

  it('without a shop every result shows "未保存"', async () => {
    useStore.setState({ currentProject: null });
    await showPage([dataUrl(1), dataUrl(2), dataUrl(3)], '保持红色');
    await click(button('生成白底图'));
    await until(() => expect(page.service.state.drawings).toHaveLength(3));
    await until(() =>
      expect(useWhiteBgStore.getState().tasks.every((t) => t.status === 'running')).toBe(true),
    );
    await finishAll();
    await until(() =>
      expect(useWhiteBgStore.getState().tasks.every((t) => t.status === 'success')).toBe(true),
    );
    expect(useWhiteBgStore.getState().tasks.map((t) => t.error)).toEqual(Array(3).fill(UNSAVED_TEXT));
    expect(text().match(/未保存/g)?.length).toBeGreaterThanOrEqual(3);
    expect(page.service.state.drawings[0].prompt.endsWith('\n保持红色')).toBe(true);
  });

  it('a thirteenth source is refused', async () => {
    await showPage(Array.from({ length: 12 }, (_, i) => dataUrl(i)));
    expect(document.querySelector('[data-testid="grid-add"]')).toBeNull();
    await typeInto(document.querySelector('[data-testid="whitebg-instruction"]'), '');
    expect(text()).toContain('待处理商品图（12/12）');
  });
});
