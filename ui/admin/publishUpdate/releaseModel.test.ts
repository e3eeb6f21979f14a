// The release page's pure rules: the publish form, sizes and the result box.
import { describe, expect, it } from 'vitest';
import { manualCopyCommand, publishForm, resultBox, sizeText } from './releaseModel';

describe('release page', () => {
  it('sends three text fields without a file, today when the date is empty', () => {
    const form = publishForm(
      { version: '0.2.0', date: '', body: undefined },
      null,
      new Date('2026-05-06T12:00:00Z'),
    );
    expect([...form.keys()]).toEqual(['version', 'date', 'body']);
    expect(Object.fromEntries(form.entries())).toEqual({ version: '0.2.0', date: '2026-05-06', body: '' });
    const withFile = publishForm({ version: '0.2.0', date: '2026-05-01' }, new File(['x'], 'a.deb'));
    expect([...withFile.keys()]).toEqual(['version', 'date', 'body', 'file']);
  });

  it.each([
    [1023, '1023B'],
    [1536, '1.5KB'],
    [1048576, '1.0MB'],
    [52428800, '50.0MB'],
  ])('lists %s bytes as %s', (bytes, text) => {
    expect(sizeText(bytes)).toBe(text);
  });

  it('shows a synced release green without the hint, an unsynced one with the copy line', () => {
    expect(resultBox({ success: true, version: '0.2.0', cloud_sync: '同步到云存储成功' })).toEqual({
      type: 'success',
      title: '版本 v0.2.0 发布成功',
      sync: '云端同步：同步到云存储成功',
      manualCopy: false,
    });
    const failed = resultBox({ success: false, version: '0.2.0' });
    expect(failed).toMatchObject({
      type: 'warning',
      title: '版本 v0.2.0 发布失败',
      sync: '云端同步：未尝试',
      manualCopy: true,
    });
    expect(manualCopyCommand()).toMatch(/^scp \{安装包路径\} \S+@\S+:\S+\/update_artifacts\/$/);
  });
});
