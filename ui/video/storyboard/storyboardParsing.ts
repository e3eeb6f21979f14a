// Readers of the merged analysis: the creative brief (product facts, person, scene, campaign plans) and the
// storyboard (directions and their shots), both from the same tolerant reading of the answer.

import { isPlainObject, parseTolerantJson } from '@kit/json';
import { buildPersonaPolicy } from './checks';
import { STORYBOARD_CONTRACTS } from './contracts';
import { mergeShortShots, normalizeShotDurations } from './merging';
import { VIDEO_DIRECTIONS } from './modelCapabilities';
import {
  asObj,
  isObj,
  type Obj,
  parseDirectorModes,
  parseDuration,
  parseFrameContract,
  parseProofStrategy,
  parseSemanticEvidence,
  parseTempoPlan,
  parseTimelineRoles,
  parseTvcCreativeContract,
  splitList,
  textOf,
  valueOf,
} from './readers';
import { buildAudioMasterText } from './shotPrompts';
import type { CategoryGroup, PersonaPolicy, ShotClass, StoryboardShot, VideoDirection } from './types';

export interface ProductFacts {
  productName: string;
  category: string;
  structure: string;
  color: string;
  material: string;
  sellingPoints: string[];
  primaryProductView: string;
  detectedViews: string[];
  missingViews: string[];
  usableMotionLanguage: string[];
  motionRiskWarning: string;
  mustKeep: string[];
  mustNotChange: string[];
  modelPersona: Record<string, string | string[]> | null;
  sceneContext: Record<string, string | string[]> | null;
  personaPolicy: PersonaPolicy;
}

export interface CampaignPlan {
  directionId: string;
  directionLabel: string;
  campaignRole: string;
  primaryPurchaseReason: string;
  valueHook: string;
  valueProof: string;
  experiencePayoff: string;
  sharingPayoff: string;
  targetAudienceState: string;
  hookType: string;
  primaryScene: string;
  proofType: string;
  payoffType: string;
  tempoCurve: string;
  avoidFromOtherDirections: string[];
  personaPolicy: PersonaPolicy;
}

export interface CreativeBrief {
  productFacts: ProductFacts;
  campaignPlans: CampaignPlan[];
  conflicts: string[];
}

/** Every object of a document, the document first, then its values depth first. */
function* objectsOf(value: unknown): Generator<Obj> {
  if (Array.isArray(value)) {
    for (const v of value) yield* objectsOf(v);
  } else if (isObj(value)) {
    yield value;
    for (const v of Object.values(value)) yield* objectsOf(v);
  }
}

const present = (obj: Obj, key: string) =>
  Object.hasOwn(obj, key) && obj[key] !== undefined && obj[key] !== null;
const hasAny = (obj: Obj, keys: readonly string[]) => keys.some((k) => present(obj, k));

const PRODUCT_KEYS = [
  'category',
  'structure',
  'material',
  'sellingPoints',
  'selling_points',
  'colors',
  'mainView',
  'mustKeep',
  'must_keep',
];
const PERSON_KEYS = [
  'presence_status',
  'has_person',
  'gender',
  'styling',
  'clothing',
  '服饰',
  'vibe',
  'pose',
  'transferable',
];
const SCENE_KEYS = [
  'sceneType',
  'scene_type',
  '场景类型',
  'setting',
  '场所',
  'lighting',
  '灯光',
  'palette',
  '色调',
  'atmosphere',
];
const DIRECTION_KEYS = [
  'direction_id',
  'directionId',
  'direction_label',
  'directionLabel',
  'campaignRole',
  'campaign_role',
];

/** A list, or a text split on ；;，,、 and line breaks, as trimmed non-empty texts. */
function factList(value: unknown): string[] {
  if (typeof value === 'string') {
    return value
      .split(/[；;，,、\r\n]+/)
      .map((p) => p.trim())
      .filter((p) => p !== '');
  }
  return splitList(value);
}

function readPersona(person: Obj | undefined): Record<string, string | string[]> | null {
  if (!person) return null;
  const transferable = factList(valueOf(person, ['transferable']));
  const summary = textOf(person, ['summary']);
  const gender = textOf(person, ['gender']);
  if (transferable.length === 0 && summary === '' && gender === '') return null;
  const out: Record<string, string | string[]> = {};
  for (const key of [
    'gender',
    'ageRange',
    'skinTone',
    'facialFeatures',
    'hairStyle',
    'styling',
    'clothing',
    'vibe',
    'pose',
  ]) {
    const v = textOf(person, [key]);
    if (v !== '') out[key] = v;
  }
  if (transferable.length > 0) out.transferable = transferable;
  for (const key of ['notes', 'summary']) {
    const v = textOf(person, [key]);
    if (v !== '') out[key] = v;
  }
  return out;
}

function readScene(scene: Obj | undefined): Record<string, string | string[]> | null {
  if (!scene || Object.keys(scene).length === 0) return null;
  const out: Record<string, string | string[]> = {};
  const fields: [string, string[]][] = [
    ['sceneType', ['sceneType', 'scene_type', '场景类型']],
    ['setting', ['setting', '场所', '具体场景']],
    ['lighting', ['lighting', '灯光', '光照']],
    ['palette', ['palette', '色调', '主色调']],
    ['atmosphere', ['atmosphere', '氛围']],
    ['notes', ['notes', '备注', '边界']],
  ];
  for (const [name, keys] of fields) {
    const v = textOf(scene, keys);
    if (v !== '') out[name] = v;
  }
  const props = factList(valueOf(scene, ['props', '道具']));
  if (props.length > 0) out.props = props;
  return out;
}

function asList(value: unknown): Obj[] | undefined {
  if (Array.isArray(value)) return value.filter(isObj);
  if (isObj(value)) return [value];
  return undefined;
}

function campaignSource(doc: Obj, block: Obj): Obj[] {
  const direct = asList(valueOf(doc, ['campaignDirections']));
  if (direct) return direct;
  if (hasAny(doc, DIRECTION_KEYS)) return [doc];
  const listed = asList(valueOf(doc, ['directions'])) ?? asList(doc.directionList);
  if (listed) return listed;
  const underBlock =
    asList(valueOf(block, ['campaignDirections'])) ?? asList(block.directions) ?? asList(block.directionList);
  if (underBlock) return underBlock;
  if (hasAny(block, DIRECTION_KEYS)) return [block];
  for (const value of walkValues(doc)) {
    if (Array.isArray(value) && isObj(value[0]) && hasAny(value[0], DIRECTION_KEYS))
      return value.filter(isObj);
    if (isObj(value) && hasAny(value, DIRECTION_KEYS)) return [value];
  }
  return [];
}

/** Every value of a document (lists and objects included), depth first. */
function* walkValues(value: unknown): Generator<unknown> {
  yield value;
  if (Array.isArray(value)) for (const v of value) yield* walkValues(v);
  else if (isObj(value)) for (const v of Object.values(value)) yield* walkValues(v);
}

/** The creative brief of the merged analysis. Fails with the tolerant reader's message. */
export function parseCreativeBrief(text: string): CreativeBrief {
  const doc = parseTolerantJson(text);
  if (!isPlainObject(doc)) throw new Error('创意简报不是有效 JSON');
  const block =
    [doc.productFacts, doc.product_facts, doc.productAnalysis, doc.product_analysis].find(isObj) ?? {};
  let productLike: Obj | undefined;
  let personLike: Obj | undefined;
  let sceneLike: Obj | undefined;
  for (const obj of objectsOf(doc)) {
    if (!productLike && hasAny(obj, PRODUCT_KEYS)) productLike = obj;
    if (
      !personLike &&
      ((typeof obj.presence === 'string' && obj.presence.trim() !== '') || hasAny(obj, PERSON_KEYS))
    ) {
      personLike = obj;
    }
    if (!sceneLike && hasAny(obj, SCENE_KEYS)) sceneLike = obj;
  }
  const src: Obj = { ...block, ...(productLike ?? {}) };
  const inventory = asObj(valueOf(src, ['image_inventory']));
  const listOf = (keys: string[]) => factList(valueOf(src, keys) ?? valueOf(inventory, keys));
  const modelPersona = readPersona(personLike);
  const sceneContext = readScene(sceneLike);

  const plans = campaignSource(doc, block)
    .map((d) => {
      const avoid = splitList(valueOf(d, ['avoidFromOtherDirections']));
      const { policy, avoidFromOtherDirections } = buildPersonaPolicy(modelPersona, avoid);
      const t = (key: string) => textOf(d, [key]);
      return {
        plan: {
          directionId: t('directionId'),
          directionLabel: t('directionLabel'),
          campaignRole: t('campaignRole'),
          primaryPurchaseReason: t('primaryPurchaseReason'),
          valueHook: t('valueHook'),
          valueProof: t('valueProof'),
          experiencePayoff: t('experiencePayoff'),
          sharingPayoff: t('sharingPayoff'),
          targetAudienceState: t('targetAudienceState'),
          hookType: t('hookType'),
          primaryScene: t('primaryScene'),
          proofType: t('proofType'),
          payoffType: t('payoffType'),
          tempoCurve: t('tempoCurve'),
          avoidFromOtherDirections,
          personaPolicy: policy,
        },
        avoid,
      };
    })
    .filter(({ plan }) => plan.directionId !== '');
  const overall = buildPersonaPolicy(
    modelPersona,
    plans.flatMap((p) => p.avoid),
  );

  for (const [camel, snake] of [
    ['assetInventory', 'asset_inventory'],
    ['globalConstraints', 'global_constraints'],
  ]) {
    if ([doc, block].some((o) => Array.isArray(o[camel]) || Array.isArray(o[snake]))) {
      console.info(`[parseCreativeBrief] ${camel} 字段已停用，LLM 不再消费`);
    }
  }

  return {
    productFacts: {
      productName: textOf(src, ['productName', 'product_name', 'name']),
      category: textOf(src, ['category']),
      structure: textOf(src, ['structure']),
      color: textOf(src, ['color']),
      material: textOf(src, ['material']),
      sellingPoints: factList(valueOf(src, ['sellingPoints'])),
      primaryProductView: textOf(src, ['primaryProductView', 'mainView']),
      detectedViews: listOf(['detectedViews']),
      missingViews: listOf(['missingViews']),
      usableMotionLanguage: listOf(['usableMotionLanguage']),
      motionRiskWarning:
        textOf(src, ['motionRiskWarning', 'safetyLanguage']) || textOf(inventory, ['motion_risk_warning']),
      mustKeep: factList(valueOf(src, ['mustKeep', 'mustKeepElements'])),
      mustNotChange: factList(valueOf(src, ['mustNotChange', 'forbiddenChanges'])),
      modelPersona,
      sceneContext,
      personaPolicy: overall.policy,
    },
    campaignPlans: plans.map((p) => p.plan),
    conflicts: overall.conflicts,
  };
}

export const DEFAULT_QUALITY_SUMMARY =
  '商品结构、颜色、材质、LOGO/文字、比例保持一致；镜头景别、角度、构图贴近参考视频；运镜与动作清晰可控；光照充足明亮';
export const DEFAULT_ROUTING_REASON = '基于镜头复杂度自动路由';
const SHOT_CLASSES: readonly ShotClass[] = ['A_simple', 'B_human_interaction', 'C_complex_scene'];
export const STRATEGY_FIELDS = [
  'categoryStrategy',
  'visualStyleStrategy',
  'lightingStrategy',
  'cameraStrategy',
  'rhythmStrategy',
  'audioStrategy',
  'drawingModelStrategy',
  'videoModelStrategy',
  'timelineStrategy',
] as const;
const STRATEGY_HOLDERS = ['strategy', 'strategies', 'shot_strategy', 'shotStrategy'];

/** A shot with its strategy sub-object's fields filled in where the shot itself lacks them. */
export function withStrategyFields(shot: Obj): Obj {
  const holder = STRATEGY_HOLDERS.map((k) => shot[k]).find(isObj);
  return holder ? { ...holder, ...shot } : shot;
}

export function shotClassOf(value: unknown): ShotClass {
  return typeof value === 'string' && (SHOT_CLASSES as readonly string[]).includes(value.trim())
    ? (value.trim() as ShotClass)
    : 'A_simple';
}

export function categoryGroupOf(modes: { mode: string }[]): CategoryGroup {
  const has = (m: string) => modes.some((d) => d.mode === m);
  if (has('wear_fit_identity')) return 'wearable';
  if (has('interaction_operation')) return '3c';
  if (has('spatial_scale_lifestyle')) return 'furniture';
  if (has('sensory_desire')) return 'beauty';
  return 'other';
}

function audioPlanOf(obj: unknown): Obj | undefined {
  const plan = valueOf(obj, ['global_audio_plan', 'audioPlan']);
  return isObj(plan) ? plan : undefined;
}

/** The unified audio text kept for the direction whose id is the prefix or the longest one it starts with. */
function audioForPrefix(prefix: string, byDirection: Map<string, string>): string {
  if (byDirection.get(prefix)) return byDirection.get(prefix) ?? '';
  let best = '';
  let bestText = '';
  for (const [id, text] of byDirection) {
    if (prefix.startsWith(`${id}-`) && id.length > best.length && text !== '') {
      best = id;
      bestText = text;
    }
  }
  return bestText;
}

interface ShotContext {
  prefix: string;
  number: number;
  audioByDirection: Map<string, string>;
  documentAudio: string;
}

function readShot(raw: Obj, ctx: ShotContext): StoryboardShot {
  const s = { ...withStrategyFields(raw) };
  if (!present(s, 'frame_contract') && !present(s, 'frameContract')) {
    const handoffKeys = ['frame_handoff_type', 'frame_handoff_description', 'frame_handoff_purpose'];
    if (handoffKeys.some((k) => valueOf(s, [k]) !== undefined)) {
      s.frame_contract = {
        start_state: valueOf(s, ['start_state']),
        beats: valueOf(s, ['beats']),
        end_state: valueOf(s, ['end_state']),
        next_shot_handoff: {
          anchor_type: textOf(s, ['frame_handoff_type'], 'action'),
          anchor_description: valueOf(s, ['frame_handoff_description']),
          handoff_purpose: valueOf(s, ['frame_handoff_purpose']),
        },
      };
    }
  }
  if (!present(s, 'quality_targets') && !present(s, 'qualityTargets')) {
    const names = ['product', 'camera', 'motion', 'lighting', 'brand'];
    if (names.some((n) => valueOf(s, [`quality_${n}_consistency`]) !== undefined)) {
      s.quality_targets = Object.fromEntries(
        names.map((n) => [`${n}_consistency`, valueOf(s, [`quality_${n}_consistency`])]),
      );
    }
  }
  const directorModes = parseDirectorModes(valueOf(s, ['director_modes']));
  const categoryGroup = categoryGroupOf(directorModes);
  const timeline = asObj(valueOf(s, ['timeline']));
  const duration = String(
    parseDuration(valueOf(timeline, ['duration']), parseDuration(valueOf(s, ['duration']), 6)),
  );
  const rawIndex = valueOf(s, ['shot_index']);
  const shotIndex =
    typeof rawIndex === 'number' || (typeof rawIndex === 'string' && rawIndex.trim() !== '')
      ? Number(rawIndex)
      : NaN;
  const routing = asObj(valueOf(s, ['model_routing']));
  const quality = asObj(valueOf(s, ['quality_targets']));
  const ownAudio = buildAudioMasterText(audioPlanOf(s));
  const strategies = Object.fromEntries(STRATEGY_FIELDS.map((f) => [f, textOf(s, [f])])) as Record<
    (typeof STRATEGY_FIELDS)[number],
    string
  >;
  const timelineText = (key: string, fallback: string) =>
    textOf(timeline, [key]) || textOf(s, [key], fallback);
  return {
    id: `${ctx.prefix}-${textOf(s, ['shot_id']) || ctx.number}`,
    index: Number.isFinite(shotIndex) ? shotIndex : ctx.number,
    title: textOf(s, ['shot_title'], `镜头 ${ctx.number}`),
    duration,
    shotType: textOf(s, ['shot_type'], '产品镜头'),
    shotTarget: textOf(s, ['shot_target']),
    modelHint: '',
    selected: true,
    status: 'draft',
    previewFrameDescription: textOf(s, ['frame_description']),
    staticPrompt: textOf(s, ['static_prompt']),
    motionPrompt: textOf(s, ['motion_prompt']),
    ttsText: textOf(s, ['tts_text']),
    backgroundAudio: textOf(s, ['background_music']),
    timelineRoles: parseTimelineRoles(valueOf(s, ['timeline_roles']) ?? timeline.roles),
    directorModes,
    isWearable: categoryGroup === 'wearable',
    categoryGroup,
    proofStrategy: parseProofStrategy(valueOf(s, ['proof_strategy'])),
    frameContract: parseFrameContract(valueOf(s, ['frame_contract'])),
    tempoPlan: parseTempoPlan(valueOf(s, ['tempo_plan'])),
    ...strategies,
    globalAudioMaster: ownAudio || audioForPrefix(ctx.prefix, ctx.audioByDirection) || ctx.documentAudio,
    timeline: {
      start: timelineText('start', '00:00'),
      end: timelineText('end', ''),
      duration,
      transition: timelineText('transition', ''),
    },
    modelRouting: {
      shotClass: shotClassOf(valueOf(routing, ['shot_class'])),
      reason: textOf(routing, ['reason', 'routingReason'], DEFAULT_ROUTING_REASON),
    },
    qualitySummary:
      textOf(s, ['qualitySummary', 'quality_summary']) ||
      textOf(quality, ['product_consistency', 'summary'], DEFAULT_QUALITY_SUMMARY),
  };
}

export const NO_DIRECTIONS_ERROR = '分析结果中没有 directions';
const EMPTY_AUDIO_PLAN_KEYS = [
  'ttsFullScript',
  'ttsStyle',
  'ttsLoudness',
  'voiceConsistency',
  'backgroundMusic',
  'musicTempo',
  'mixingRule',
  'soundConsistencyRule',
];

/** A set key as it goes into shot ids: letters, digits, "_" and "-" kept, anything else "_". */
export function safeKey(text: string): string {
  return text.replace(/[^A-Za-z0-9_-]/g, '_');
}

function readDirection(
  d: Obj,
  templates: readonly VideoDirection[],
  docPlan: Obj | undefined,
): VideoDirection {
  const id = textOf(d, ['direction_id']);
  const template = templates.find((t) => t.id === id) ?? templates[0] ?? VIDEO_DIRECTIONS[0];
  const contract =
    template.storyboardContract ??
    (Object.hasOwn(STORYBOARD_CONTRACTS, id) ? STORYBOARD_CONTRACTS[id] : undefined);
  const valueArc = isObj(valueOf(d, ['value_arc'])) ? asObj(valueOf(d, ['value_arc'])) : d;
  const plan = audioPlanOf(d) ?? docPlan ?? {};
  const t = (keys: string[], fallback: string | undefined) => textOf(d, keys) || fallback || '';
  const locks = splitList(valueOf(d, ['product_locks']));
  const givenMode = textOf(plan, ['musicMode']);
  const musicMode =
    givenMode === 'lyrics'
      ? 'lyrics'
      : givenMode !== ''
        ? 'inspiration'
        : (template.musicMode ?? 'inspiration');
  const instrumental = valueOf(plan, ['musicInstrumental']);
  const tvc = parseTvcCreativeContract(valueOf(d, ['tvc_creative_contract']));
  const evidence = parseSemanticEvidence(valueOf(d, ['semantic_evidence']), contract?.orderedBeats);
  const fromPlan = (keys: string[], fallback: string | undefined) => textOf(plan, keys) || fallback;
  return {
    ...template,
    id: id || template.id,
    label: t(['direction_label'], template.label),
    ...(contract ? { storyboardContract: contract } : {}),
    finalPrompt: t(['direction_prompt'], template.finalPrompt),
    adCopy: t(['ad_copy'], template.adCopy),
    backgroundAudio: t(['background_audio'], template.backgroundAudio),
    goal: t(['goal', 'video_positioning'], template.goal),
    cameraPlan: t(['camera_plan'], template.cameraPlan),
    motionPlan: t(['motion_plan'], template.motionPlan),
    lightingPlan: t(['lighting_plan'], template.lightingPlan),
    rhythmPlan: t(['video_rhythm'], template.rhythmPlan),
    scenePlan: t(['scene_plan'], template.scenePlan),
    storyPlan: t(['story_plan'], template.storyPlan),
    valueHook: textOf(valueArc, ['value_hook']) || template.valueHook,
    valueProof: textOf(valueArc, ['value_proof']) || template.valueProof,
    experiencePayoff: textOf(valueArc, ['experience_payoff']) || template.experiencePayoff,
    sharingPayoff: textOf(valueArc, ['sharing_payoff']) || template.sharingPayoff,
    productLocks: locks.length > 0 ? locks : template.productLocks,
    globalTtsScript: fromPlan(['ttsFullScript'], template.globalTtsScript),
    globalMusicDesc: fromPlan(['backgroundMusic'], template.globalMusicDesc),
    globalTtsStyle: fromPlan(['ttsStyle'], template.globalTtsStyle),
    musicTitle: fromPlan(['musicTitle'], template.musicTitle),
    musicMode,
    musicInstrumental:
      musicMode === 'lyrics'
        ? false
        : typeof instrumental === 'boolean'
          ? instrumental
          : (template.musicInstrumental ?? true),
    musicStyleDesc: fromPlan(['musicStyleDesc'], template.musicStyleDesc),
    globalMusicLyrics: fromPlan(['lyrics', 'lyrics_text'], template.globalMusicLyrics),
    tvcCreativeContract: tvc ?? template.tvcCreativeContract,
    semanticEvidence: evidence.length > 0 ? evidence : template.semanticEvidence,
  };
}

export interface StoryboardResult {
  directions: VideoDirection[];
  cloneShots: StoryboardShot[];
  globalAudioPlan: Record<string, unknown>;
  durationWarning?: string;
}

/**
 * The directions and storyboard shots of the merged analysis, with short shots joined and durations
 * repaired against the seller's total. Fails with "分析结果中没有 directions" when the answer has none.
 */
export function parseStoryboardResult(
  text: string,
  templates: readonly VideoDirection[] = VIDEO_DIRECTIONS,
  totalDuration: string | number = '30',
): StoryboardResult {
  const doc = parseTolerantJson(text);
  let rawDirections =
    asList(doc.directions) ??
    asList(asObj(doc.product_analysis).directions) ??
    asList(asObj(doc.productAnalysis).directions);
  if (!rawDirections && doc._partial === true && Array.isArray(doc.shots)) {
    rawDirections = [
      {
        direction_id: 'partial_recovered',
        direction_label: '部分恢复分镜',
        storyboard_sets: [{ set_id: 'A', shots: doc.shots }],
      },
    ];
  }
  if (!rawDirections || rawDirections.length === 0) throw new Error(NO_DIRECTIONS_ERROR);
  const docPlanRaw = valueOf(doc, ['global_audio_plan', 'audioPlan']);
  const docPlan = isObj(docPlanRaw) ? docPlanRaw : undefined;

  const audioByDirection = new Map<string, string>();
  const directions = rawDirections.map((d) => {
    const direction = readDirection(d, templates, docPlan);
    audioByDirection.set(
      textOf(d, ['direction_id']) || 'dir',
      buildAudioMasterText(audioPlanOf(d) ?? docPlan),
    );
    return direction;
  });
  const documentAudio = buildAudioMasterText(docPlan);

  const shots: StoryboardShot[] = [];
  let number = 0;
  const read = (list: unknown, prefix: string) => {
    if (!Array.isArray(list)) return;
    for (const raw of list) {
      if (!isObj(raw)) continue;
      number += 1;
      shots.push(readShot(raw, { prefix, number, audioByDirection, documentAudio }));
    }
  };
  for (const d of rawDirections) {
    const id = textOf(d, ['direction_id']) || 'dir';
    const sets = asList(valueOf(d, ['storyboard_sets']));
    if (sets && sets.length > 0) {
      sets.forEach((set, i) =>
        read(valueOf(set, ['shots']), `${id}-${safeKey(textOf(set, ['set_id']) || `set${i + 1}`)}`),
      );
    } else {
      read(valueOf(d, ['shots']), id);
    }
  }
  if (shots.length === 0) read(doc.shots, 'root');

  const { shots: cloneShots, warning } = normalizeShotDurations(mergeShortShots(shots), totalDuration);
  return {
    directions,
    cloneShots,
    globalAudioPlan:
      docPlan && Object.keys(docPlan).length > 0
        ? docPlan
        : Object.fromEntries(EMPTY_AUDIO_PLAN_KEYS.map((k) => [k, ''])),
    ...(warning ? { durationWarning: warning } : {}),
  };
}
