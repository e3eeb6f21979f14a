import { beforeEach, describe, expect, it } from 'vitest';
import { useStore } from '@core/session/store';
import {
  BATCH_RUN_KEY,
  beginBatchRecord,
  cutBatchText,
  endBatchRecord,
  noteBatchSubmitted,
  takeCutBatch,
} from './batchRecord';

beforeEach(() => {
  localStorage.clear();
  useStore.setState({ runningTasks: [] });
});

describe('the record of a cut folder batch', () => {
  it('six photos cut after two submissions: two submitted (one saved), four not, said once', () => {
    beginBatchRecord(6);
    noteBatchSubmitted('a.png', 11);
    noteBatchSubmitted('b.png', 'pending-1-2');
    // The window reloads: only local storage and the running tasks remain.
    useStore.setState({
      runningTasks: [
        { id: 11, status: 'success', resultData: { saved: true, savedPaths: ['gallery/x/a.png'] } },
        { id: 12, status: 'running', reconciledFrom: 'pending-1-2' },
      ],
    });
    const cut = takeCutBatch();
    expect(cut).toEqual({ total: 6, submitted: 2, saved: 1 });
    expect(cutBatchText(cut!)).toBe(
      '上次的文件夹批量被页面重载中断：共 6 张，已提交 2 张（已保存 1 张，其余 1 张完成后自动保存），未提交 4 张（未补提，可重新批量提交）',
    );
    expect(takeCutBatch()).toBeNull();
  });

  it('a batch that ended leaves nothing behind', () => {
    beginBatchRecord(3);
    noteBatchSubmitted('a.png', 1);
    endBatchRecord();
    expect(localStorage.getItem(BATCH_RUN_KEY)).toBeNull();
    expect(takeCutBatch()).toBeNull();
  });

  it.each([
    [{ total: 4, submitted: 0, saved: 0 }, '共 4 张，已提交 0 张（已保存 0 张），未提交 4 张'],
    [{ total: 2, submitted: 2, saved: 2 }, '共 2 张，已提交 2 张（已保存 2 张），未提交 0 张'],
  ])('%j reads %s', (cut, part) => {
    expect(cutBatchText(cut)).toContain(part);
  });
});
