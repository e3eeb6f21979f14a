// The buyer-show page against the stand-in and a shop folder on disk: a batch goes out one submission after
// the other, each result is saved with the choices' labels in its metadata, a result whose first download
// fails is saved through the download chain, and without a shop it is shown unsaved.
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { useStore } from '@core/session/store';
import { readPngMetadata } from '@media/fileSystem';
import { UNSAVED_TEXT } from '@kit/taskList';
import { click } from '@test/render';
import { shopPage } from '@test/shopPage';
import { inApp } from '@test/fixturesApp';
import { text, untilPasses as until, buttonStarting as button } from '@test/finders';
import { solidPngUrl as dataUrl } from '../../../e2e/support/png';
import EcommerceFeatureImage from './EcommerceFeatureImage';
import { BUYER_SHOW_NEGATIVE_PROMPT } from './buyerShowPrompts';
import { useBuyerShowStore } from './buyerShowTasks';

const page = shopPage({ id: 2, name: '买家店' }, () => {
  useBuyerShowStore.getState().clearTasks();
});

const showBuyerShow = () => page.show(inApp(<EcommerceFeatureImage />));
async function showPage(count: number, references = 0) {
  sessionStorage.setItem(
    'buyerShow:productImages',
    JSON.stringify([dataUrl([200, 0, 0]), dataUrl([0, 200, 0])]),
  );
  sessionStorage.setItem(
    'buyerShow:referenceImages',
    JSON.stringify(Array.from({ length: references }, () => dataUrl([0, 0, 200]))),
  );
  sessionStorage.setItem('pm_buyer-show', JSON.stringify({ generateCount: count, region: 'japan' }));
  await showBuyerShow();
}

const finishAll = () => page.finishDrawings();
const savedFiles = () => {
  try {
    return readdirSync(join(page.shopRoot, '功能图', '买家秀')).filter((n) => n.endsWith('.png'));
  } catch {
    return [];
  }
};

describe('buyer show', { timeout: 120000 }, () => {
  it('submits a batch strictly in turn and saves each result with the choices’ labels', async () => {
    page.service.switches.set({ path: '/tasks/drawing', delayMs: 150 });
    await showPage(4, 1);
    await click(button('生成买家秀'));
    await until(() => expect(page.toasted()).toContain('已提交 4 个绘图任务，结果到达后自动显示'));
    const posts = page.service.state.requests.filter((r: any) => r.path === '/tasks/drawing').slice(-4);
    // Each request arrived only after the one before had its (delayed) reply.
    for (let i = 1; i < posts.length; i++) expect(posts[i].at - posts[i - 1].at).toBeGreaterThanOrEqual(140);
    const drawings = page.service.state.drawings;
    expect(drawings.map((d: any) => d.taskType)).toEqual(Array(4).fill('feature_image'));
    expect(drawings[0].prompt).toContain('本图为同批次第 1 张');
    expect(drawings[3].prompt).toContain('本图为同批次第 4 张');
    expect(drawings[0].negativePrompt.startsWith(BUYER_SHOW_NEGATIVE_PROMPT + ', ')).toBe(true);
    expect(drawings[0].references.map((r: any) => r.type)).toEqual(['product', 'product', 'style']);

    await finishAll();
    await until(() => expect(savedFiles()).toHaveLength(4));
    await until(() =>
      expect(document.querySelectorAll('[data-testid="buyer-card"][data-status="success"]')).toHaveLength(4),
    );
    const meta = readPngMetadata(readFileSync(join(page.shopRoot, '功能图', '买家秀', savedFiles()[0])));
    expect(meta).toMatchObject({
      taskType: 'feature_image',
      region: '日本',
      shooting: '晒单',
      platform: '淘宝',
      realism: '标准买家秀',
      product_images: '2',
      reference_images: '1',
    });
  });

  it('a result whose first download fails is still saved through the download chain', async () => {
    await showPage(1);
    await click(button('生成买家秀'));
    await until(() => expect(page.service.state.drawings).toHaveLength(1));
    await until(() => expect(useBuyerShowStore.getState().tasks[0]?.status).toBe('running'));
    page.service.switches.set({ path: '/proxy/proxy-image', status: 500, times: 1 });
    await finishAll();
    await until(() => expect(page.toasted()).toContain('图片下载失败，已生成但可能无法自动保存'));
    await until(() => expect(useBuyerShowStore.getState().tasks[0].localPath).toBeTruthy());
    expect(savedFiles()).toHaveLength(1);
    expect(useBuyerShowStore.getState().tasks[0].error).toBeUndefined();
  });

  it('without a shop the result is shown with the unsaved tag', async () => {
    useStore.setState({ currentProject: null });
    await showPage(1);
    await click(button('生成买家秀'));
    await until(() => expect(useBuyerShowStore.getState().tasks[0]?.status).toBe('running'));
    await finishAll();
    await until(() => expect(useBuyerShowStore.getState().tasks[0].status).toBe('success'));
    expect(useBuyerShowStore.getState().tasks[0].error).toBe(UNSAVED_TEXT);
    expect(page.toasted()).toContain('已生成，但未选择店铺目录，未自动保存到图库');
    expect(text()).toContain('未保存');
  });

  it('leaving in the middle of a batch leaves nothing busy behind: the button follows the list', async () => {
    await showPage(1);
    await click(button('生成买家秀'));
    await until(() => expect(useBuyerShowStore.getState().tasks[0]?.status).toBe('running'));
    await page.unmount();
    await finishAll();
    await showBuyerShow();
    await until(() => expect(useBuyerShowStore.getState().tasks[0].status).toBe('success'));
    const generate = button('生成买家秀') as HTMLButtonElement;
    await until(() => expect(generate.className).not.toContain('ant-btn-loading'));
    expect(JSON.parse(sessionStorage.getItem('pm_buyer-show')!)).not.toHaveProperty('generating');
  });
});
