// The detail-set transform pages' browser suites: each test file's stand-in suite (which serves the built
// interface; the shop folder is an origin-private folder handed to the browser back-end) and the pages'
// picture inputs.
import type { Page } from 'playwright-core';
import { solidPng } from './png';
import { browserShopSuite } from './browserShop';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { FACTS_IN_FENCE, detailPlan } from '../../../tests/service/lib/detailAnswers.mjs';

export const SHOP = { id: 9, name: '详情店', rootPath: 'amq-detail' };

/** The stand-in and browser of one test file, with the pages' inputs. */
export function detailSetSuite() {
  const suite = browserShopSuite({
    shop: SHOP,
    bundlePrefix: 'amq-detail-bundle-',
    durationMs: 400,
    afterEachTest: (s) => s.answerQueues.clear(),
  });
  const state = () => suite.state();

  const pictures = (colours: Array<[number, number, number]>, prefix: string) =>
    colours.map((c, i) => ({
      name: `${prefix}${i + 1}.png`,
      mimeType: 'image/png',
      buffer: solidPng(64, 96, c),
    }));
  const drawings = (type: string) =>
    state()
      .requests.filter((r: any) => r.path === '/tasks/drawing' && r.body?.taskType === type)
      .map((r: any) => r.body);

  async function open(page: Page, route: string, products: number, references: number) {
    await page.goto(`${suite.service.url}${route}`);
    await page.getByTestId('detail-set-page').waitFor();
    await page.getByTestId('product-images-input').setInputFiles(
      pictures(
        [
          [200, 60, 60],
          [60, 60, 200],
        ].slice(0, products) as Array<[number, number, number]>,
        'p',
      ),
    );
    await page.getByText(`商品图（${products}/8）`).waitFor();
    await page.getByTestId('reference-images-input').setInputFiles(
      pictures(
        (
          [
            [60, 200, 60],
            [200, 200, 60],
            [60, 200, 200],
          ] as Array<[number, number, number]>
        ).slice(0, references),
        'r',
      ),
    );
  }

  /** Opens 详情页-复刻 with one product photo and two reference pages, analysed into a plan of two pages. */
  async function openAnalysedReplica(page: Page) {
    await open(page, '/ecommerce/detail-replica', 1, 2);
    state().answerQueues.set('image_analysis', [FACTS_IN_FENCE, JSON.stringify(detailPlan(2))]);
    await page.getByTestId('analyze').click();
    await page
      .locator('.ant-message-notice')
      .filter({ hasText: '复刻分析完成，已识别 2 张参考详情页' })
      .first()
      .waitFor({ timeout: 60000 });
  }
  return {
    suite,
    state,
    shopPage: suite.shopPage,
    shopFiles: suite.shopFiles,
    drawings,
    open,
    openAnalysedReplica,
  };
}
