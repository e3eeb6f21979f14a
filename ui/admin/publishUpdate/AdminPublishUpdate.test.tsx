// The release page against the stand-in: the published version and installers load, a publish reaches the
// service and shows its result, clearing forgets it, and a deleted installer leaves the table.
import { describe, expect, it } from 'vitest';
import { click, typeInto } from '@test/render';
import { adminPage } from '@test/adminPage';
import { button, until } from '@test/finders';
import AdminPublishUpdate from './AdminPublishUpdate';

const page = adminPage();

const text = () => document.body.textContent ?? '';

describe('release page', { timeout: 120000 }, () => {
  it('publishes a version, shows the reply and clears it', async () => {
    await page.mount(<AdminPublishUpdate />);
    await until(() => text().includes('ambermoor-0.1.0.deb'), 'the installers');
    expect(document.querySelector('[data-testid="current-version"]')!.textContent).toBe('v0.1.0');

    const form = document.querySelector('[data-testid="publish-form"]')!;
    await typeInto(form.querySelector('[id="version"]'), '0.3.0');
    await typeInto(form.querySelector('[id="body"]'), '- 新增：批量导出');
    await click(button('发布更新'));
    await until(() => page.shown.has('版本 v0.3.0 发布完成'), 'the publish');
    expect(page.service.state.settings.updateCheck).toMatchObject({
      version: '0.3.0',
      body: '- 新增：批量导出',
    });
    const result = document.querySelector('[data-testid="publish-result"]')!;
    expect(result.textContent).toContain('版本 v0.3.0 发布成功');
    expect(result.textContent).toContain('云端同步：同步到云存储成功');

    const clears = page.service.state.releaseConfigClears;
    await click(button('清除版本', result));
    await until(() => page.shown.has('已清除发布的版本'), 'the clear');
    expect(page.service.state.releaseConfigClears).toBe(clears + 1);
    expect(document.querySelector('[data-testid="publish-result"]')).toBeNull();
  });

  it('deletes an installer after the confirmation', async () => {
    await page.mount(<AdminPublishUpdate />);
    await until(() => text().includes('ambermoor-0.1.0.deb'), 'the installers');
    await click(button('删除'));
    await until(() => !!document.querySelector('.ant-popconfirm'), 'the confirmation');
    await click(document.querySelector('.ant-popconfirm .ant-btn-primary'));
    await until(() => page.shown.has('已删除 releases/0.1.0/ambermoor-0.1.0.deb'), 'the delete');
    expect(page.service.state.releaseFiles).toEqual([]);
    await until(() => text().includes('暂无已发布的安装包'), 'the empty table');
  });
});
