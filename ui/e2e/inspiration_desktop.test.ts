// The inspiration detail-set page inside the real desktop host under Xvfb: a set of twenty pages generated
// and saved into 功能图/详情页-灵感, each PNG with its metadata, and the set file listing all of them.
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { pngText } from './support/png';
import { analyseTwoPhotosAndSelectAll, openSetPage, setPageSuite } from './support/desktopSetPage';

const setPage = setPageSuite({ id: 6, name: '灵感店' }, '详情页-灵感');
const { host, folder, script, until, pngs, generatedSet } = setPage;

describe('the inspiration detail-set page inside the desktop host', () => {
  it('saves twenty PNGs with their metadata into its folder and a set file that lists them', async () => {
    const s = host.session;
    await openSetPage(s, script, '/ecommerce/detail-inspiration');
    await analyseTwoPhotosAndSelectAll(s, script, {
      button: "byId('analyze')",
      selectAll: 'select-all-directions',
      what: 'twenty directions',
      count: 20,
    });
    const { m } = await generatedSet(s, 20, 300000);
    await until(s, 'the count', "return byId('inspiration-progress')?.textContent === '已完成 20/20'");
    expect(m.taskType).toBe('detail_page_inspiration');
    expect(m.images).toHaveLength(20);
    expect(m.images.every((x: any) => x.status === 'success')).toBe(true);
    expect(new Set(m.images.map((x: any) => x.fileName))).toEqual(new Set(pngs()));
    for (const slot of m.images) {
      const meta = pngText(join(folder, slot.fileName));
      expect(meta).toMatchObject({
        position_id: slot.positionId,
        group_id: m.groupId,
        set_title: m.title,
        taskType: 'detail_page_inspiration',
      });
    }
    // Nothing of the set was copied into the all-purpose drawing folder by the global poller.
    await new Promise((r) => setTimeout(r, 6000));
    const other = join(host.shopRoot, '功能图', '全能绘图');
    expect(existsSync(other) ? readdirSync(other) : []).toEqual([]);
  }, 480000);
});
