// The detail-set transform pages in real Chromium against the stand-in (which serves the built interface);
// the shop folder is an origin-private folder handed to the browser back-end. 详情页-复刻's saved-once rows
// are in detail_replica_browser.
import { describe, expect, it } from 'vitest';
import { poll } from './support/browserShop';
import { ageEarlierTasks, savedOnceRows } from './support/setRows';
import { detailSetSuite, SHOP } from './support/detailSetPage';

const { state, shopPage, shopFiles, drawings, open, openAnalysedReplica } = detailSetSuite();

describe('the detail-set transform pages', () => {
  it('详情页-替换 with two products, three templates and an empty prompt: ✓3 and a sorted set file', async () => {
    const page = await shopPage();
    await open(page, '/ecommerce/detail-replace', 2, 3);
    await page.getByText('自有详情页模板（3/20）').waitFor();
    await page.getByText('💡 快速替换模式').waitFor();
    state().requests.length = 0;
    await page.getByTestId('generate').click();
    await poll(() => page.getByTestId('set-success').textContent(), 60000).toBe('✓3');
    const bodies = drawings('detail_replace');
    expect(bodies).toHaveLength(3);
    for (const b of bodies) {
      expect(b.reference_images).toHaveLength(3);
      expect(b).toMatchObject({ template_image_index: 3, prompt_mode: 'fast_replace' });
    }
    const files = await shopFiles(page, '功能图/详情页-替换');
    const manifest = JSON.parse(Object.entries(files).find(([n]) => n.startsWith('_set_'))![1]);
    expect(manifest.images.map((s: any) => s.positionId)).toEqual(['page-1', 'page-2', 'page-3']);
    expect(manifest.images.map((s: any) => s.fileName).sort()).toEqual(
      Object.keys(files)
        .filter((n) => n.endsWith('.png'))
        .sort(),
    );
  });

  it('详情页-复刻: analyse, edit page 2, generate: the edited text reaches page 2 only', async () => {
    const page = await shopPage();
    await openAnalysedReplica(page);
    await page.getByTestId('page-select').click();
    await page.locator('.ant-select-item-option').filter({ hasText: '第2页 Page2' }).first().click();
    const box = page.getByTestId('prompt-box');
    await poll(() => box.inputValue()).toContain('页面类型：Page2');
    await box.fill('第二页专属文案：SECOND-PAGE-ONLY');
    await box.blur();
    state().requests.length = 0;
    await page.getByTestId('generate').click();
    await poll(() => page.getByTestId('set-success').textContent(), 60000).toBe('✓2');
    const bodies = drawings('detail_replica');
    const second = bodies.find((b: any) => b.replica_page_index === 2);
    const first = bodies.find((b: any) => b.replica_page_index === 1);
    expect(second.prompt).toContain('第二页专属文案：SECOND-PAGE-ONLY');
    expect(first.prompt).not.toContain('SECOND-PAGE-ONLY');
    expect(first.prompt).toContain('页面类型：Page1');
    expect(first.reference_images).toHaveLength(1);
  });

  // Every paid page of 详情页-替换 (quick replace of three templates) lands once in its set, whatever the
  // window does meanwhile; the stand-in holds every drawing until the row lets it finish.
  savedOnceRows({
    state,
    rootPath: SHOP.rootPath,
    folder: '功能图/详情页-替换',
    taskType: 'detail_page_replace',
    count: 3,
    pageId: 'detail-set-page',
    successId: 'set-success',
    runningId: 'set-running',
    backgroundText: '已完成 0/2',
    async open() {
      const page = await shopPage();
      await open(page, '/ecommerce/detail-replace', 1, 3);
      await page.getByText('自有详情页模板（3/20）').waitFor();
      ageEarlierTasks(state());
      return page;
    },
    hold: () => {
      state().taskBehaviour.hold = true;
      return () => (state().taskBehaviour.hold = false);
    },
    reloadAfter: 1,
    leave: [1, 1],
    lost: {
      lose: () => {
        const after = state().taskTypeCounts.get('detail_replace') ?? 0;
        state().taskFailures.push({ taskType: 'detail_replace', stage: 'reply', after: after + 1, times: 1 });
        return () => (state().taskFailures.length = 0);
      },
      check: () => expect(drawings('detail_replace').length).toBeGreaterThanOrEqual(3),
    },
    second: { check: (sets) => expect(new Set(sets.map((m) => m.title)).size).toBe(2) },
    waitMs: 30000,
    runMs: 60000,
    caseMs: 120000,
  });
});
