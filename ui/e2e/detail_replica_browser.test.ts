// 详情页-复刻's saved-once rows in real Chromium against the stand-in (which serves the built interface).
import { expect, it, describe } from 'vitest';
import { poll } from './support/browserShop';
import { expectSlotsOfPaid, ageEarlierTasks } from './support/setRows';
import { LEDGER_SCENARIOS, runLedgerRow, type LedgerPage } from './support/ledgerRows';
import { pngText } from './support/png';
import { detailSetSuite, SHOP } from './support/detailSetPage';

const { suite, state, shopPage, openAnalysedReplica } = detailSetSuite();

// Every paid page of 详情页-复刻 (two reference pages replicated) lands once in its set slot, whatever the
// window does: the page run through the shared table of disturbances.
describe('详情页-复刻: every paid page saved once in its set', () => {
  const FOLDER = '功能图/详情页-复刻';
  const replica: LedgerPage = {
    name: '详情页-复刻',
    route: '/ecommerce/detail-replica',
    taskType: 'detail_replica',
    folder: FOLDER,
    suffix: '.png',
    async prepare(page) {
      // The photos and the analysis stay on the page across runs; a fresh page takes them anew.
      if ((await page.getByText('商品图（1/8）').count()) === 0) {
        await openAnalysedReplica(page);
        ageEarlierTasks(state());
      }
      // A run still going ends first (its running count gone or at nought).
      await poll(async () => {
        const running = page.getByTestId('set-running');
        return (await running.count()) === 0 || /^0 /.test((await running.textContent()) ?? '');
      }).toBe(true);
    },
    async press(page, again) {
      await page.getByTestId('generate').click({ timeout: again ? 1500 : undefined });
    },
    checkFile(name, bytes) {
      expect(Object.keys(pngText(bytes)).length, name).toBeGreaterThan(0);
    },
    async checkShown(page) {
      await poll(() => page.getByTestId('set-success').textContent(), 60000).toBe('✓2');
    },
    async checkFolder(page, paidIds) {
      const f = await expectSlotsOfPaid(page, SHOP.rootPath, FOLDER, paidIds);
      for (const m of f.sets) expect(m.taskType).toBe('detail_page_replica');
    },
  };
  it.each(LEDGER_SCENARIOS.map((s) => [s]))(
    '%s',
    async (scenario) => {
      await runLedgerRow({ suite, rootPath: SHOP.rootPath, newPage: shopPage }, replica, scenario);
    },
    150000,
  );
});
