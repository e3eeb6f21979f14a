import { beforeEach, describe, expect, it } from 'vitest';
import { useStore } from '@core/session/store';
import {
  BATCH_RUN_KEY,
  beginBatchRecord,
  cutBatchText,
  endBatchRecord,
  noteBatchBegun,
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
    for (const [name, id] of [
      ['a.png', 11],
      ['b.png', 'pending-1-2'],
    ] as const) {
      noteBatchBegun();
      noteBatchSubmitted(name, id);
    }
    // The window reloads: only local storage and the running tasks remain.
    useStore.setState({
      runningTasks: [
        { id: 11, status: 'success', resultData: { saved: true, savedPaths: ['gallery/x/a.png'] } },
        { id: 12, status: 'running', reconciledFrom: 'pending-1-2' },
      ],
    });
    const cut = takeCutBatch();
    expect(cut).toEqual({ total: 6, submitted: 2, saved: 1, interrupted: 0 });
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

  it('a submission cut before its reply is counted apart', () => {
    beginBatchRecord(6);
    noteBatchBegun();
    noteBatchSubmitted('a.png', 1);
    noteBatchBegun();
    expect(takeCutBatch()).toEqual({ total: 6, submitted: 1, saved: 0, interrupted: 1 });
  });

  it.each([
    [
      { total: 4, submitted: 0, saved: 0, interrupted: 0 },
      '共 4 张，已提交 0 张（已保存 0 张），未提交 4 张',
    ],
    [
      { total: 2, submitted: 2, saved: 2, interrupted: 0 },
      '共 2 张，已提交 2 张（已保存 2 张），未提交 0 张',
    ],
    [
      { total: 6, submitted: 2, saved: 0, interrupted: 1 },
      '其余 2 张完成后自动保存），1 张提交时被中断（若服务已受理，结果同样自动保存），未提交 3 张',
    ],
  ])('%j reads %s', (cut, part) => {
    expect(cutBatchText(cut)).toContain(part);
  });
});
