// The replica page inside the real desktop host under Xvfb: an analysed run of two pages saved into
// 功能图/详情页-复刻 with its metadata and set file, then reopened from 加载历史套图 after the page was cleared.
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { solidPng, pngText } from './support/png';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { FACTS_IN_FENCE, detailPlan } from '../../tests/service/lib/detailAnswers.mjs';
import { openSetPage, pressAnalysis, putProductPhotos, setPageSuite } from './support/desktopSetPage';

const setPage = setPageSuite({ id: 5, name: '详情店' }, '详情页-复刻');
const { host, folder, script, run, until, generatedSet } = setPage;
const state = host.state;

describe('the replica page inside the desktop host', () => {
  it('saves an analysed run into 功能图/详情页-复刻 and reopens it from 加载历史套图', async () => {
    const s = host.session;
    await openSetPage(s, script, '/ecommerce/detail-replica');
    await putProductPhotos(s, script, [['p.png', [200, 60, 60]]]);
    await run(s, "putFiles('reference-images-input', arguments[0])", [
      [
        ['r1.png', solidPng(64, 96, [60, 200, 60]).toString('base64')],
        ['r2.png', solidPng(64, 96, [60, 60, 200]).toString('base64')],
      ],
    ]);
    await until(s, 'two references', "return document.body.textContent.includes('参考详情页（2/20）')");
    state().answerQueues.set('image_analysis', [FACTS_IN_FENCE, JSON.stringify(detailPlan(2))]);
    await pressAnalysis(s, script, "byId('analyze')");
    await until(
      s,
      'the analysis',
      "return !byId('generate')?.disabled && document.body.textContent.includes('第2页 Page2')",
      [],
      60000,
    );
    const { m } = await generatedSet(s, 2, 90000);
    expect(m.groupId).toMatch(/^repl-\d+-[0-9a-z]{6}$/);
    expect(m).toMatchObject({
      taskType: 'detail_page_replica',
      promptMode: 'replica',
      referenceImageCount: 2,
    });
    expect(m.images.map((x: any) => [x.positionId, x.status])).toEqual([
      ['page-1', 'success'],
      ['page-2', 'success'],
    ]);
    for (const slot of m.images) {
      const meta = pngText(join(folder, slot.fileName));
      expect(meta).toMatchObject({
        position_id: slot.positionId,
        group_id: m.groupId,
        taskType: 'detail_page_replica',
        promptMode: 'replica',
      });
    }

    await run(s, "[...document.querySelectorAll('a')].find((a) => a.textContent === '清空所有').click()");
    await until(
      s,
      'an empty list',
      "return document.body.textContent.includes('分析后会按参考详情页数量创建占位')",
    );
    await run(s, "buttonOf('加载历史套图').click()");
    await until(
      s,
      'the history entry',
      `const row = byId('history-' + arguments[0]); const b = row && [...row.querySelectorAll('button')].find((x) => x.textContent.includes('加载')); if (b) { b.click(); return true; }`,
      [m.groupId],
    );
    await until(s, '✓2 again', "return byId('set-success')?.textContent === '✓2'", [], 30000);
    await until(
      s,
      'the pictures',
      'return [...document.querySelectorAll(\'[data-testid^="set-card-page-"] img\')].filter((i) => i.complete && i.naturalWidth > 0).length === 2',
    );
  });
});
