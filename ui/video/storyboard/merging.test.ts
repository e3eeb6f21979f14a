// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  mergeSetsWithinLimit,
  mergeShortShots,
  mergeTwoShots,
  normalizeShotDurations,
  rescaleTimeRanges,
  shiftTimeRanges,
} from './merging';
import { makeShot } from './testShot';

const shots = (durations: number[], set = 'dir-A') =>
  durations.map((d, i) =>
    makeShot({ id: `${set}-${i + 1}`, index: i + 1, title: `s${i + 1}`, duration: String(d) }),
  );

describe('time ranges', () => {
  it.each([
    ['0~3s 起势｜3 - 6秒 推进｜6～8s 收束', 6, '6~9s 起势｜9-12秒 推进｜12～14s 收束'],
    ['1.5~2.5s 特写', 0.5, '2~3s 特写'],
    ['00:03 画面出现，0-3S 大写单位', 6, '00:03 画面出现，0-3S 大写单位'],
    ['', 6, ''],
    ['0~3s', 0, '0~3s'],
  ])('shifting %j by %d gives %j', (text, offset, shifted) => {
    expect(shiftTimeRanges(text, offset)).toBe(shifted);
  });

  it.each([
    ['0~4s 起势｜4~10s 收束', 8, '0~3.2s 起势｜3.2~8s 收束'],
    ['0~6s 起势｜6 ~ 8 秒 收束', 8, '0~6s 起势｜6 ~ 8 秒 收束'],
    ['0-5s 推进，5-15s 收束', 12, '0-4s 推进，4-12s 收束'],
    ['0~10s 收束', 0, '0~10s 收束'],
  ])('rescaling %j to %d s gives %j', (text, duration, rescaled) => {
    expect(rescaleTimeRanges(text, duration)).toBe(rescaled);
  });
});

describe('joining shots', () => {
  it('joins two shots: first keyframe, timelines in sequence, both narrations', () => {
    const a = makeShot({
      id: 'd-A-1',
      title: '开盖',
      duration: '3',
      staticPrompt: '首帧',
      motionPrompt: '0~3s 开盖',
      ttsText: '一按就开',
      timelineStrategy: '起势',
      timeline: { start: '0', end: '3', duration: '3', transition: '' },
    });
    const b = makeShot({
      id: 'd-A-2',
      title: '倒水',
      duration: '5',
      staticPrompt: '第二帧',
      motionPrompt: '0~5s 倒水',
      ttsText: '一天都热',
      backgroundAudio: '倒水声',
      timeline: { start: '3', end: '8', duration: '5', transition: '动作匹配' },
    });
    expect(mergeTwoShots(a, b)).toMatchObject({
      id: 'd-A-1',
      title: '开盖｜倒水',
      duration: '8',
      staticPrompt: '首帧',
      motionPrompt: '0~3s 开盖\n3~8s 倒水',
      ttsText: '一按就开\n一天都热',
      backgroundAudio: '倒水声',
      timelineStrategy: '起势',
      timeline: { start: '0', end: '8', duration: '8', transition: '动作匹配' },
    });
  });

  it.each([
    [
      [3, 3, 3, 10],
      ['6', '13'],
    ],
    [
      [4, 12],
      ['4', '12'],
    ],
    [[8, 3], ['11']],
    [
      [10, 3, 9],
      ['10', '12'],
    ],
    [
      [10, 5, 8],
      ['10', '13'],
    ],
    [[5], ['5']],
  ])('short shots %j become %j', (durations, joined) => {
    const merged = mergeShortShots(shots(durations));
    expect(merged.map((s) => s.duration)).toEqual(joined);
    expect(merged.map((s) => s.index)).toEqual(joined.map((_, i) => i + 1));
  });

  it('joins a set of at most 15 s into one shot, keeping every narration', () => {
    const set = shots([4, 4, 5]).map((s, i) => ({
      ...s,
      motionPrompt: `0~${s.duration}s 动作${i + 1}`,
      ttsText: i === 1 ? '' : `口播${i + 1}`,
      backgroundAudio: i === 0 ? '' : `音效${i + 1}`,
    }));
    const other = shots([10, 8], 'dir-B');
    const merged = mergeSetsWithinLimit([...set, ...other]);
    expect(merged.map((s) => [s.id, s.index, s.title, s.duration])).toEqual([
      ['dir-A-1', 1, 's1｜s2｜s3', '13'],
      ['dir-B-1', 2, 's1', '10'],
      ['dir-B-2', 3, 's2', '8'],
    ]);
    expect(merged[0]).toMatchObject({
      motionPrompt: '0~4s 动作1\n4~8s 动作2\n8~13s 动作3',
      ttsText: '口播1\n口播3',
      backgroundAudio: '音效2',
      timeline: { start: '00:00', end: '13s', duration: '13' },
    });
  });
});

describe('normalizeShotDurations', () => {
  it('clamps durations to whole seconds within 4–15, also in the timeline', () => {
    const list = shots([20, 2.4, 7.6]);
    const { shots: out, warning } = normalizeShotDurations(list, 27);
    expect(out).toBe(list);
    expect(out.map((s) => [s.duration, s.timeline.duration])).toEqual([
      ['15', '15'],
      ['4', '4'],
      ['8', '8'],
    ]);
    expect(warning).toBeUndefined();
  });

  it('warns about sets that miss the target by more than 2 s', () => {
    const { warning } = normalizeShotDurations(
      [...shots([15, 12], 'dir-A'), ...shots([15, 15, 3], 'dir-B')],
      30,
    );
    expect(warning).toBe(
      '以下分镜表总时长与用户期望偏差超过 ±2s：dir-A：27s，目标 30s，偏差 -3s；dir-B：34s，目标 30s，偏差 +4s。请用“一键优化分镜”按情节细粒度重规划（合并/拆分有信息价值的镜头），不要手动硬加减 duration。',
    );
    expect(normalizeShotDurations(shots([10, 6]), 'abc').warning).toBeUndefined();
    expect(normalizeShotDurations([], 30)).toEqual({ shots: [] });
  });
});
