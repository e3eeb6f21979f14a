// Repairs of a parsed storyboard: runs of short shots and whole short sets are joined (their motion-prompt
// time ranges shifted to stay consistent), durations are clamped, and sets that miss their target warn.

import { parseDuration } from './readers';
import type { StoryboardShot } from './types';

export const MIN_SHOT_SECONDS = 6;
export const MAX_SHOT_SECONDS = 15;

// A time range in a prompt: "0~3s", "3 - 8 秒", "6～9s". Clock times ("00:03") are no ranges.
const TIME_RANGE = /(\d+(?:\.\d+)?)\s*([~～-])\s*(\d+(?:\.\d+)?)\s*(秒|s)/g;

function formatSeconds(value: number, decimals: number): string {
  return String(Number(value.toFixed(decimals)));
}

/** The text with every time range moved by `offset` seconds ("0~3s" by 6 is "6~9s"). */
export function shiftTimeRanges(text: string, offset: number): string {
  if (!text || !offset) return text;
  return text.replace(
    TIME_RANGE,
    (_m, a: string, sep: string, b: string, unit: string) =>
      `${formatSeconds(Number(a) + offset, 3)}${sep}${formatSeconds(Number(b) + offset, 3)}${unit}`,
  );
}

/** The text with its time ranges scaled down so that the last one ends at `duration`, when it ends later. */
export function rescaleTimeRanges(text: string, duration: number): string {
  if (!text || !(duration > 0)) return text;
  let largest = 0;
  for (const m of text.matchAll(TIME_RANGE)) largest = Math.max(largest, Number(m[3]));
  if (largest <= duration) return text;
  const k = duration / largest;
  return text.replace(
    TIME_RANGE,
    (_m, a: string, sep: string, b: string, unit: string) =>
      `${formatSeconds(Number(a) * k, 1)}${sep}${formatSeconds(Number(b) * k, 1)}${unit}`,
  );
}

const seconds = (shot: StoryboardShot) => {
  const n = Number(shot.duration);
  return Number.isFinite(n) ? n : 0;
};

const joinLines = (...parts: (string | undefined)[]) => parts.filter((p) => p && p.trim() !== '').join('\n');

/** Shot A followed by shot B as one shot: A's keyframe, both timelines in sequence, both narrations. */
export function mergeTwoShots(a: StoryboardShot, b: StoryboardShot): StoryboardShot {
  const da = seconds(a);
  const total = da + seconds(b);
  return {
    ...a,
    duration: String(total),
    title: `${a.title}｜${b.title}`,
    staticPrompt: a.staticPrompt,
    motionPrompt: joinLines(a.motionPrompt, shiftTimeRanges(b.motionPrompt, da)),
    ttsText: joinLines(a.ttsText, b.ttsText),
    backgroundAudio: a.backgroundAudio || b.backgroundAudio,
    timelineStrategy: joinLines(a.timelineStrategy, b.timelineStrategy),
    timeline: {
      start: a.timeline.start,
      end: b.timeline.end,
      duration: String(total),
      transition: a.timeline.transition || b.timeline.transition || '',
    },
  };
}

const reindexed = (shots: StoryboardShot[]) => shots.map((s, i) => ({ ...s, index: i + 1 }));

/** Joins runs of shots shorter than 6 s with their successors while the join stays within 15 s. */
export function mergeShortShots(shots: StoryboardShot[]): StoryboardShot[] {
  if (shots.length <= 1) return shots;
  const finished: StoryboardShot[] = [];
  let current = shots[0];
  let accumulated = parseDuration(current.duration, 0);
  for (const next of shots.slice(1)) {
    const f = parseDuration(next.duration, 0);
    if (accumulated < MIN_SHOT_SECONDS && accumulated + f <= MAX_SHOT_SECONDS) {
      current = mergeTwoShots(current, next);
      accumulated += f;
    } else {
      finished.push(current);
      current = next;
      accumulated = f;
    }
  }
  const last = finished[finished.length - 1];
  if (
    accumulated < MIN_SHOT_SECONDS &&
    last &&
    parseDuration(last.duration, 0) + accumulated <= MAX_SHOT_SECONDS
  ) {
    finished[finished.length - 1] = mergeTwoShots(last, current);
  } else {
    finished.push(current);
  }
  return reindexed(finished);
}

/** The set key of a shot: its id without the last hyphen and what follows. */
export function setKeyOf(shot: Pick<StoryboardShot, 'id'>): string {
  const i = shot.id.lastIndexOf('-');
  return i < 0 ? shot.id : shot.id.slice(0, i);
}

function groupBySet(shots: StoryboardShot[]): StoryboardShot[][] {
  const groups = new Map<string, StoryboardShot[]>();
  for (const shot of shots) {
    const key = setKeyOf(shot);
    const group = groups.get(key);
    if (group) group.push(shot);
    else groups.set(key, [shot]);
  }
  return [...groups.values()];
}

/** Joins every storyboard set of at most 15 s into one shot; longer sets have their short shots joined. */
export function mergeSetsWithinLimit(shots: StoryboardShot[]): StoryboardShot[] {
  const out: StoryboardShot[] = [];
  for (const group of groupBySet(shots)) {
    const total = group.reduce((sum, s) => sum + seconds(s), 0);
    if (total > MAX_SHOT_SECONDS) {
      out.push(...mergeShortShots(group));
      continue;
    }
    const first = group[0];
    let offset = seconds(first);
    const motions = [first.motionPrompt.trim()];
    for (const shot of group.slice(1)) {
      if (shot.motionPrompt.trim() !== '') motions.push(shiftTimeRanges(shot.motionPrompt, offset));
      offset += seconds(shot);
    }
    out.push({
      ...first,
      title: group
        .map((s) => s.title)
        .filter((t) => t && t.trim() !== '')
        .join('｜'),
      duration: String(total),
      staticPrompt: first.staticPrompt,
      motionPrompt: rescaleTimeRanges(joinLines(...motions), total),
      // The later shots' narration and sound are kept, as when two shots are joined.
      ttsText: joinLines(...group.map((s) => s.ttsText)),
      backgroundAudio: group.map((s) => s.backgroundAudio).find((a) => a && a.trim() !== '') ?? '',
      timeline: { ...first.timeline, start: '00:00', end: `${total}s`, duration: String(total) },
    });
  }
  return reindexed(out);
}

export const DURATION_WARNING_HEAD = '以下分镜表总时长与用户期望偏差超过 ±2s：';
export const DURATION_WARNING_TAIL =
  '。请用“一键优化分镜”按情节细粒度重规划（合并/拆分有信息价值的镜头），不要手动硬加减 duration。';

/**
 * Clamps every shot's duration to 4–15 whole seconds (in place, also its timeline's duration) and warns about
 * sets whose total misses the target (15 when not a positive number, kept within 4–120) by more than 2 s.
 */
export function normalizeShotDurations(
  shots: StoryboardShot[],
  target: string | number | null | undefined,
): { shots: StoryboardShot[]; warning?: string } {
  if (shots.length === 0) return { shots };
  const n = Number(target);
  const goal = Math.min(120, Math.max(4, Number.isFinite(n) && n > 0 ? n : 15));
  for (const shot of shots) {
    const d = parseDuration(shot.duration, 0);
    const text = d < 4 ? '4' : d > 15 ? '15' : String(Math.round(d));
    shot.duration = text;
    if (shot.timeline) shot.timeline.duration = text;
  }
  const items: string[] = [];
  for (const group of groupBySet(shots)) {
    const sum = group.reduce((s, shot) => s + parseDuration(shot.duration, 0), 0);
    const diff = sum - goal;
    if (Math.abs(diff) > 2)
      items.push(`${setKeyOf(group[0])}：${sum}s，目标 ${goal}s，偏差 ${diff > 0 ? '+' : ''}${diff}s`);
  }
  return items.length > 0
    ? { shots, warning: `${DURATION_WARNING_HEAD}${items.join('；')}${DURATION_WARNING_TAIL}` }
    : { shots };
}
