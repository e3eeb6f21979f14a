// Field readers of storyboard answers: tolerant of key spelling and value shape, they never fail;
// unreadable parts become absent or empty. Also the cleaning and the checks of a shot's two prompts.

import { isPlainObject, stripCodeFence } from '@kit/json';
import type {
  ContractBeat,
  DirectorMode,
  DirectorModeRecord,
  FrameContract,
  ProofStrategy,
  SemanticEvidence,
  TempoBeat,
  TempoPlan,
  TimelineRole,
  TvcCreativeContract,
} from './types';

export type Obj = Record<string, unknown>;

/** The storyboard readers' name for the one plain-object test. */
export const isObj = isPlainObject<Obj>;

export function asObj(value: unknown): Obj {
  return isObj(value) ? value : {};
}

function camelOf(key: string): string {
  return key.replace(/_([a-z0-9])/g, (_, c: string) => c.toUpperCase());
}

function snakeOf(key: string): string {
  return key.replace(/[A-Z]/g, (c) => `_${c.toLowerCase()}`);
}

/** The snake_case and camelCase forms of a key, or null for a key of neither form (Chinese, "TTS"). */
function caseForms(key: string): [snake: string, camel: string] | null {
  if (/^[a-z][a-z0-9]*(?:_[a-z0-9]+)+$/.test(key)) return [key, camelOf(key)];
  if (/^[a-z][a-z0-9]*(?:[A-Z][a-z0-9]*)+$/.test(key)) return [snakeOf(key), key];
  return null;
}

/**
 * The spellings of a field in the order they are tried: each key in its snake_case and camelCase forms
 * (snake_case first unless `camelFirst`), other keys as they are.
 */
export function spellings(keys: readonly string[], camelFirst = false): string[] {
  const out: string[] = [];
  for (const key of keys) {
    const forms = caseForms(key);
    const tried = forms ? (camelFirst ? [forms[1], forms[0]] : forms) : [key];
    for (const k of tried) if (!out.includes(k)) out.push(k);
  }
  return out;
}

/** The first value among the keys (each in both spellings) that is present, or undefined. */
export function valueOf(obj: unknown, keys: readonly string[], camelFirst = false): unknown {
  if (!isObj(obj)) return undefined;
  for (const k of spellings(keys, camelFirst)) {
    if (Object.hasOwn(obj, k) && obj[k] !== undefined && obj[k] !== null) return obj[k];
  }
  return undefined;
}

/** The first non-empty text among the keys (each in both spellings), trimmed; else the fallback. */
export function textOf(obj: unknown, keys: readonly string[], fallback = '', camelFirst = false): string {
  if (!isObj(obj)) return fallback;
  for (const k of spellings(keys, camelFirst)) {
    const v = obj[k];
    if (typeof v === 'string' && v.trim() !== '') return v.trim();
  }
  return fallback;
}

/** A list's trimmed non-empty texts, or a text split on ；; and line breaks. */
export function splitList(value: unknown): string[] {
  if (Array.isArray(value)) {
    return value
      .filter((v) => v !== null && v !== undefined && typeof v !== 'object')
      .map((v) => String(v).trim())
      .filter((v) => v !== '');
  }
  if (typeof value === 'string') {
    return value
      .split(/[；;\r\n]+/)
      .map((p) => p.trim())
      .filter((p) => p !== '');
  }
  return [];
}

const RANGE = /(\d+(?:\.\d+)?)\s*(?:[-~～—–至到])\s*(\d+(?:\.\d+)?)/;
const FIRST_NUMBER = /\d+(?:\.\d+)?/;
const CLOCK = /^\s*(\d+):(\d+(?:\.\d+)?)\s*$/;

/**
 * Seconds of a duration value: a positive number as it is; in a text, a range "2~8秒" as its length (end
 * minus start), a clock "00:08" as its seconds, else the first number. Anything else gives the fallback.
 */
export function parseDuration(value: unknown, fallback = 6): number {
  if (typeof value === 'number') return Number.isFinite(value) && value > 0 ? value : fallback;
  if (typeof value !== 'string') return fallback;
  let seconds = NaN;
  const clock = CLOCK.exec(value);
  const range = RANGE.exec(value);
  if (clock) seconds = Number(clock[1]) * 60 + Number(clock[2]);
  else if (range) seconds = Number(range[2]) - Number(range[1]);
  else {
    const first = FIRST_NUMBER.exec(value);
    if (first) seconds = Number(first[0]);
  }
  return Number.isFinite(seconds) && seconds > 0 ? seconds : fallback;
}

export const TIMELINE_ROLES: readonly TimelineRole[] = ['hook', 'establish', 'experience', 'proof', 'payoff'];

export function parseTimelineRoles(value: unknown): TimelineRole[] {
  const items = Array.isArray(value)
    ? value.map((v) => String(v ?? ''))
    : typeof value === 'string'
      ? value.split(/[,，、|/\s]+/)
      : [];
  const roles: TimelineRole[] = [];
  for (const item of items) {
    const role = item.trim() as TimelineRole;
    if (TIMELINE_ROLES.includes(role) && !roles.includes(role)) roles.push(role);
  }
  return roles;
}

export const DIRECTOR_MODES: readonly DirectorMode[] = [
  'wear_fit_identity',
  'interaction_operation',
  'transformation_result',
  'material_craft',
  'spatial_scale_lifestyle',
  'sensory_desire',
  'packaging_brand_ritual',
  'form_factor_feature',
];

function isDirectorMode(value: unknown): value is DirectorMode {
  return typeof value === 'string' && (DIRECTOR_MODES as readonly string[]).includes(value.trim());
}

export function parseDirectorModes(value: unknown): DirectorModeRecord[] {
  if (!Array.isArray(value)) return [];
  const modes: DirectorModeRecord[] = [];
  value.forEach((entry, i) => {
    const mode = isObj(entry) ? entry.mode : entry;
    if (!isDirectorMode(mode)) return;
    const priority = isObj(entry) ? Number(entry.priority) : NaN;
    modes.push({
      mode: mode.trim() as DirectorMode,
      priority:
        isObj(entry) && typeof entry.priority === 'number' && Number.isFinite(priority) ? priority : i + 1,
      evidenceFromImages: splitList(valueOf(entry, ['evidence_from_images'])),
      proofGoal: textOf(entry, ['proof_goal']),
      safeMotionBoundary: textOf(entry, ['safe_motion_boundary']),
    });
  });
  return modes;
}

export function parseProofStrategy(value: unknown): ProofStrategy | undefined {
  if (!isObj(value)) return undefined;
  const primary = valueOf(value, ['primary_mode']);
  const supporting = valueOf(value, ['supporting_modes']);
  return {
    ...(isDirectorMode(primary) ? { primaryMode: primary.trim() as DirectorMode } : {}),
    supportingModes: Array.isArray(supporting)
      ? supporting.filter(isDirectorMode).map((m) => m.trim() as DirectorMode)
      : [],
    purchaseQuestion: textOf(value, ['purchase_question']),
    visibleProof: textOf(value, ['visible_proof']),
    unsupportedClaims: splitList(valueOf(value, ['unsupported_claims'])),
  };
}

const ANCHOR_TYPES = ['action', 'visual', 'sound', 'emotion', 'theme'] as const;

export function parseFrameContract(value: unknown): FrameContract | undefined {
  if (!isObj(value)) return undefined;
  const startState = textOf(value, ['start_state']);
  const endState = textOf(value, ['end_state']);
  const beats = valueOf(value, ['beats']);
  if (startState === '' || endState === '' || !Array.isArray(beats) || beats.length === 0) return undefined;
  // The storyboard skeleton asks for the hand-off as frame_handoff_* inside the contract itself.
  const handoff =
    valueOf(value, ['next_shot_handoff']) ??
    (valueOf(value, ['frame_handoff_description']) !== undefined
      ? {
          anchor_type: valueOf(value, ['frame_handoff_type']),
          anchor_description: valueOf(value, ['frame_handoff_description']),
          handoff_purpose: valueOf(value, ['frame_handoff_purpose']),
        }
      : undefined);
  const anchorDescription = textOf(handoff, ['anchor_description']);
  const anchorType = textOf(handoff, ['anchor_type']);
  return {
    startState,
    beats: beats.map((b) => ({
      startSecond: Number(valueOf(b, ['start_second'])),
      endSecond: Number(valueOf(b, ['end_second'])),
      fromState: textOf(b, ['from_state']),
      triggerAction: textOf(b, ['trigger_action']),
      cameraAction: textOf(b, ['camera_action']),
      cutReason: textOf(b, ['cut_reason']),
      visualFocus: textOf(b, ['visual_focus']),
      visibleEvidence: textOf(b, ['visible_evidence']),
      toState: textOf(b, ['to_state']),
    })),
    endState,
    ...(anchorDescription !== ''
      ? {
          nextShotHandoff: {
            anchorType: (ANCHOR_TYPES as readonly string[]).includes(anchorType)
              ? (anchorType as (typeof ANCHOR_TYPES)[number])
              : 'action',
            anchorDescription,
            handoffPurpose: textOf(handoff, ['handoff_purpose']),
          },
        }
      : {}),
  };
}

const TEMPOS = ['快', '中', '慢'] as const;
const INTENSITIES = ['轻', '中', '强'] as const;
const DENSITIES = ['低', '中', '高'] as const;
const PAUSES = ['无', '短停顿', '明显停顿'] as const;
const MOTION_FUNCTIONS = ['钩子', '动作推进', '证据揭示', '结果收束', '品牌停留', '连续展示'] as const;

function oneOf<T extends string>(list: readonly T[], value: unknown): T | undefined {
  return typeof value === 'string' && (list as readonly string[]).includes(value.trim())
    ? (value.trim() as T)
    : undefined;
}

export function parseTempoPlan(value: unknown): TempoPlan | undefined {
  if (!isObj(value)) return undefined;
  const rawBeats = valueOf(value, ['beats']);
  if (!Array.isArray(rawBeats)) return undefined;
  const beats: TempoBeat[] = [];
  for (const b of rawBeats) {
    const startSecond = Number(valueOf(b, ['start_second']));
    const endSecond = Number(valueOf(b, ['end_second']));
    const tempo = oneOf(TEMPOS, valueOf(b, ['tempo']));
    const intensity = oneOf(INTENSITIES, valueOf(b, ['intensity']));
    const informationDensity = oneOf(DENSITIES, valueOf(b, ['information_density']));
    const motionFunction = oneOf(MOTION_FUNCTIONS, valueOf(b, ['motion_function']));
    if (!Number.isFinite(startSecond) || !Number.isFinite(endSecond)) continue;
    if (!tempo || !intensity || !informationDensity || !motionFunction) continue;
    const pauseAfter = oneOf(PAUSES, valueOf(b, ['pause_after']));
    beats.push({
      startSecond,
      endSecond,
      tempo,
      intensity,
      informationDensity,
      ...(pauseAfter ? { pauseAfter } : {}),
      motionFunction,
    });
  }
  if (beats.length === 0) return undefined;
  const rawCurve = valueOf(value, ['curve']);
  const curveItems = Array.isArray(rawCurve)
    ? rawCurve
    : typeof rawCurve === 'string'
      ? rawCurve.split(/[,，、|/→\s-]+/)
      : [];
  const curve = curveItems
    .map((t) => oneOf(TEMPOS, t))
    .filter((t): t is TempoBeat['tempo'] => t !== undefined);
  const moment = (camel: string, snake: string) => {
    const v = textOf(value, [snake]) || textOf(value, [camel]);
    return v !== '' ? { [camel]: v } : {};
  };
  return {
    curve: curve.length > 0 ? curve : beats.map((b) => b.tempo),
    beats,
    ...moment('fastMoment', 'fast_moment'),
    ...moment('proofPause', 'proof_pause'),
    ...moment('closeMoment', 'close_moment'),
  };
}

const EVIDENCE_STATUSES = ['satisfied', 'partial', 'missing', 'ambiguous'] as const;
const EVIDENCE_SOURCES = ['static', 'motion', 'tts', 'audio', 'mixed'] as const;

export function parseSemanticEvidence(
  value: unknown,
  beats: readonly ContractBeat[] | undefined,
): SemanticEvidence[] {
  const list = Array.isArray(value)
    ? value
    : isObj(value) && Array.isArray(value.semantic_evidence)
      ? value.semantic_evidence
      : isObj(value)
        ? [value]
        : [];
  const ids = new Set((beats ?? []).map((b) => b.id));
  const entries: SemanticEvidence[] = [];
  for (const entry of list) {
    const beatId = textOf(entry, ['beat_id']);
    if (beatId === '' || !ids.has(beatId)) continue;
    const confidence = valueOf(entry, ['confidence']);
    const c =
      typeof confidence === 'number' ? confidence : typeof confidence === 'string' ? Number(confidence) : NaN;
    entries.push({
      beatId,
      status: oneOf(EVIDENCE_STATUSES, valueOf(entry, ['status'])) ?? 'ambiguous',
      source: oneOf(EVIDENCE_SOURCES, valueOf(entry, ['source'])) ?? 'mixed',
      timeRange: textOf(entry, ['time_range']),
      evidence: textOf(entry, ['evidence']),
      causalReason: textOf(entry, ['causal_reason']),
      ...(Number.isFinite(c) ? { confidence: c } : {}),
    });
  }
  return entries;
}

export function parseTvcCreativeContract(value: unknown): TvcCreativeContract | undefined {
  if (!isObj(value)) return undefined;
  return {
    brandProposition: textOf(value, ['brand_proposition']),
    visualMotif: textOf(value, ['visual_motif']),
    productRevealBeat: textOf(value, ['product_reveal_beat']),
    proofBeat: textOf(value, ['proof_beat']),
    brandPayoffBeat: textOf(value, ['brand_payoff_beat']),
    audioArc: textOf(value, ['audio_arc']),
    ctaPolicy: oneOf(['required', 'optional', 'none'] as const, valueOf(value, ['cta_policy'])) ?? 'optional',
    noCtaReason: textOf(value, ['no_cta_reason']),
  };
}

export const ANALYSIS_LABELS = [
  '【复刻关键帧控制结果】',
  '【复刻动态控制结果】',
  '【当前镜头策略】',
  '【复刻导演策略-静态关键帧】',
  '【复刻导演策略-动态图生视频】',
  '参考视频启发：',
  '商品改写逻辑：',
  '创意构图：',
  '人物/模特形象：',
  '首帧构图：',
  '商品呈现：',
  '场景/道具：',
  '光影/色彩：',
  '绘图保真：',
  '镜头目标：',
  '主体动作：',
  '运镜轨迹：',
  '节奏/速度：',
  '视频保真：',
  '品类策略：',
  '画面风格：',
  '灯光策略：',
  '运镜策略：',
  '构图/机位策略：',
  '节奏策略：',
  '绘图模型策略：',
  '视频模型策略：',
  '时间轴策略：',
];

export const INTERNAL_KEYFRAME_LABELS = [
  '【关键帧导演执行】',
  '【参考视频运镜与动作风格',
  '【分镜关键帧生成要求】',
  '参考视频运镜策略',
  '参考视频逐镜映射',
  '导演表现机制',
  '镜头时长：',
  '镜头类型：',
];

/** A shot prompt without code fence, analysis labels, empty lines and lines of only "-" or "*". */
export function cleanShotPrompt(text: unknown): string {
  let s = stripCodeFence(typeof text === 'string' ? text : '');
  for (const label of ANALYSIS_LABELS) s = s.split(label).join('');
  return s
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line !== '' && !/^[-*]+$/.test(line))
    .join('\n')
    .trim();
}

// A time range as a motion prompt must carry one: "0-2s", "2~6秒", "6～8s", "8至10".
const TIME_RANGE = /\d+\s*[-~～—–至到]\s*\d+\s*s?/i;

/** Fails with the page's message when a shot prompt is blank, still labelled, or (motion) has no timeline. */
export function assertShotPrompt(text: string, kind: 'static' | 'motion', title: string): void {
  const k = kind === 'static' ? '静态' : '动态';
  if ((text ?? '').trim() === '') {
    throw new Error(`分镜「${title}」${k}提示词为空，请重新分解成可直接消费的自然语言分镜提示词`);
  }
  const label = ANALYSIS_LABELS.find((l) => text.includes(l));
  if (label)
    throw new Error(
      `分镜「${title}」${k}提示词仍包含未消费的分析标签「${label}」，请重新分解成自然语言分镜提示词`,
    );
  if (kind === 'motion' && !TIME_RANGE.test(text)) {
    throw new Error(
      `分镜「${title}」动态提示词缺少可执行时间轴（如 0-2s、2-6s），请重新分解成可直接图生视频的自然语言`,
    );
  }
}

/** Fails when a keyframe prompt is blank or holds an internal planning label. */
export function assertKeyframePrompt(text: string, title: string): void {
  if ((text ?? '').trim() === '') throw new Error(`分镜「${title}」关键帧静态提示词为空`);
  const label = INTERNAL_KEYFRAME_LABELS.find((l) => text.includes(l));
  if (label) throw new Error(`分镜「${title}」关键帧提示词包含内部编排字段「${label}」，已阻止提交`);
}
