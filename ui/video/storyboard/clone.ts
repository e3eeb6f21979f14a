// The reference-video mode: the prompt that asks for the reference video's DNA applied to the new product,
// and the readers of its answer (one clone direction and its storyboard shots).

import { parseTolerantJson } from '@kit/json';
import { userHintSection } from './contracts';
import { mergeSetsWithinLimit, normalizeShotDurations, setKeyOf } from './merging';
import {
  asObj,
  assertShotPrompt,
  cleanShotPrompt,
  isObj,
  type Obj,
  parseDirectorModes,
  parseDuration,
  parseFrameContract,
  parseProofStrategy,
  parseTempoPlan,
  splitList,
  textOf,
  valueOf,
} from './readers';
import { buildAudioMasterText, readAudioPlan, textOrList } from './shotPrompts';
import { safeKey, shotClassOf, STRATEGY_FIELDS, withStrategyFields } from './storyboardParsing';
import type { StoryboardShot, VideoDirection } from './types';

const DURATION_ERROR_NOTE = 'video_duration_error: 视频时长未注入，前端必须重新上传视频读取时长';

/**
 * The clone-analysis prompt for P product images among T images sent and a reference video of D seconds
 * (stated rounded down); the seller's hint joins as its own section when it is not blank.
 */
export function buildVideoClonePrompt(
  productImageCount: number,
  imageCount: number,
  durationSeconds: number | null | undefined,
  hint?: string | null,
): string {
  const p = Math.max(0, Math.floor(productImageCount));
  const t = Math.max(p, Math.floor(imageCount));
  const known =
    typeof durationSeconds === 'number' && Number.isFinite(durationSeconds) && durationSeconds > 0;
  const d = known ? Math.floor(durationSeconds) : 0;
  const durationRule = known
    ? `5. 参考视频真实总时长 = ${d} 秒（前端读取 video.duration 传入，这是唯一权威值；禁止自行估算或改写时长）。referenceTimelineAnalysis.estimatedTotalDurationSeconds 必须等于 ${d}（误差不超过 0.3 秒），所有分镜 duration 之和必须等于 ${d} 秒（误差不超过 0.3 秒）。`
    : `5. 未获得参考视频真实时长：禁止自行估算时长，必须在 productAnalysis 中写入 "${DURATION_ERROR_NOTE}"，并且不输出任何分镜。`;
  const hintSection = userHintSection(hint);
  const sections = [
    '你是世界级电商广告导演、参考视频风格迁移专家与分镜师。只输出严格 JSON；所有描述以及 staticPrompt、motionPrompt 都使用中文；JSON 之外不输出任何内容。',
    [
      '## 任务：提取参考视频 DNA，用于表现商品参考图里的新商品',
      `1. 商品真源是商品图（第 1-${p} 张），商品外观只能来自商品图。`,
      '2. 参考视频只提供表现 DNA（运镜、构图、动作、节奏、光感、转场、动作风格、音频风格），不提供内容。',
      `3. 参考图（第 ${p + 1}-${t} 张）在人物、场景、道具与光影上优先于视频；只有参考图中没有人物时，人物才取自视频。`,
      '4. 视频中的动作直接迁移到新商品上；新商品做不到的动作直接省略，不作解释。',
      durationRule,
      '6. 只按累计时长切分镜头：所有时长累计进镜头 1，累计时间达到 16 秒（按整秒向下取整）才开始新镜头，所以短于 16 秒的视频永远只有 1 个镜头。',
      '7. motionPrompt 时间轴对参考视频的每个剪辑点恰好写一段，与其起止时间对齐，覆盖 00:00 到结尾。',
      '8. JSON 必须完整闭合；只输出 1 个 creativeDirection 和 1 个 storyboard_set，二者都是对象。',
    ].join('\n'),
    [
      '【图片顺序说明】',
      ...(p > 0 ? [`1-${p}=商品图（唯一商品外观真源，只识别当前商品真实外观）`] : []),
      ...(t > p ? [`${p + 1}-${t}=参考图（人物/场景/道具/光影，内容优先级高于视频）`] : []),
      '商品外观、结构、颜色、材质、LOGO/文字只取自商品图；',
      '参考视频只迁移镜头语言、节奏和动作方式，不迁移其中的商品；',
      '视频中的商品一律替换为商品图中的新商品。',
    ].join('\n'),
    ...(hintSection ? [hintSection] : []),
    ['## 输出严格 JSON', JSON.stringify(CLONE_OUTPUT_SHAPE, null, 2)].join('\n'),
    [
      '强制要求：',
      '1. JSON 完整闭合，字段齐全；只有 1 个方向和 1 个 storyboard_set。',
      '2. staticPrompt 与 motionPrompt 是可直接使用的最终自然语言，不含字段名、标签或 Markdown。',
      '3. 累计时长达到 16 秒才拆出新镜头。',
      '4. 不得丢弃参考图中识别到的特征，至少保留三项可迁移特征。',
    ].join('\n'),
  ];
  return sections.join('\n\n');
}

const CLONE_OUTPUT_SHAPE = {
  productAnalysis: {
    productName: '商品名称',
    category: '品类',
    structure: '结构',
    brandFeatures: '品牌特征',
    colors: ['颜色'],
    materials: ['材质'],
    sellingPoints: ['卖点'],
    isWearable: '服装、鞋、帽、包、配饰为 true：此时模特是句子主语，商品是模特身上的视觉状态',
    mustKeepElements: ['必须保留的商品元素'],
    forbiddenChanges: ['禁止的改动'],
    suitableScenes: ['适合场景'],
  },
  referenceTimelineAnalysis: {
    estimatedTotalDurationSeconds: '参考视频总时长（秒）',
    durationConfidence: 'high/medium/low',
    shotCount:
      '只有大的主体状态变化才算剪辑点：落座、起身、走开、整体换景；手部微动、微表情和小的镜头变化不算',
    referenceShots: [
      {
        start: '开始秒',
        end: '结束秒',
        duration: '时长',
        composition: '构图',
        cameraMotion: '运镜',
        rhythm: '节奏',
        action: '动作',
        themeFunction: '主题作用',
        lighting: '光影',
        audioMoment: '声音节点',
      },
    ],
  },
  referenceVideoAnalysis: {
    theme: '主题',
    coreHook: '核心钩子',
    rhythm: '节奏',
    cameraLanguage: '镜头语言',
    cameraPOV: '镜头视角',
    motionPairing: '动作与运镜配合',
    transitions: '转场',
    depthOfField: '景深',
    audioDNA: {
      tts: '口播',
      backgroundMusic: '背景音乐',
      soundEffects: '音效',
      soundLayers: '声音层次',
      silenceUsage: '留白',
      soundCuts: '声音剪辑点',
    },
    colorTone: '色调',
    narrativeArc: { structure: '叙事结构', valueArc: '价值弧线', ctaPosition: '行动引导位置' },
    emotionalCurveDetailed: '详细情绪曲线',
    audioStyle: '音频风格',
    emotionalCurve: '情绪曲线',
    actionPatterns: [{ theme: '主题', timeRange: '时间段', action: '动作', transferable: '是否可迁移' }],
  },
  direction: {
    direction_id: 'clone_style_product_showcase',
    theme_name: '4-12 字主题名',
    direction_label: '方向名称',
    theme: '主题',
    direction_goal: '方向目标',
    value_arc: {
      value_hook: '价值钩子',
      primary_purchase_reason: '核心购买理由',
      value_proof: '价值证据',
      experience_payoff: '体验回报',
      sharing_payoff: '分享回报',
    },
    narrative_arc: ['叙事节点'],
    quality_rules: ['质量规则'],
    direction_visual_style: '全片统一画面风格',
    direction_lighting: '全片统一光影',
    direction_audio: '全片统一音频',
    direction_product_consistency: '全片商品一致性',
  },
  storyboard_set: {
    set_id: 'clone_style_product_showcase_A',
    set_title: '分镜表标题',
    set_positioning: '分镜表定位',
    durationPlan: {
      referenceTotalDuration: '参考总时长',
      newTotalDuration: '新分镜总时长',
      durationMatchRule: '时长匹配规则',
    },
    source_reference_logic: '参考迁移逻辑',
    shots: [
      {
        id: 'shot_01',
        index: 1,
        title: '不超过六个字',
        shotType: '镜头类型',
        shotTarget: '镜头目标',
        referenceShotMapping: {
          referenceStart: '参考开始',
          referenceEnd: '参考结束',
          referenceDuration: '参考时长',
          referenceComposition: '参考构图',
          referenceCameraMotion: '参考运镜',
          personActionStyle: '人物动作风格',
          referenceSceneStyle: '参考场景风格',
          referenceCharacterStyle: '参考图中人物至少三项具体特征',
          referencePropStyle: '参考道具风格',
          referenceLightingStyle: '参考光影风格',
          referenceColorTextureStyle: '参考色彩质感',
          referenceThemeFunction: '参考主题作用',
          keptElements: ['保留元素'],
          rewrittenElements: ['改写元素'],
          mappingLogic: '迁移逻辑',
        },
        camera_strategy: '运镜策略',
        rhythm_strategy: '节奏策略',
        video_model_strategy: '视频模型策略',
        audio_strategy: '音频策略',
        timeline_strategy: '时间轴策略',
        previewFrameDescription: '分镜预览描述',
        timeline: { start: '00:00', end: '结束', duration: '时长', transition: '转场' },
        staticPrompt: '关键帧静态提示词',
        motionPrompt: '每个参考剪辑点一段时间轴，如 0-3s …',
        ttsText: '口播',
        backgroundAudio: '背景音',
        modelRouting: {
          shotClass: 'A_simple/B_human_interaction/C_complex_scene',
          videoModel: '视频模型',
          reason: '理由',
        },
        qualitySummary: '质量摘要',
      },
    ],
  },
  globalAudioPlan: {
    ttsFullScript: '全片口播',
    ttsStyle: '口播风格',
    ttsLoudness: '约 -16 LUFS 的感知响度',
    voiceConsistency: '人声一致性',
    backgroundMusic: '背景音乐',
    musicTempo: '音乐节奏',
    mixingRule: '混音规则',
    musicEmotion: '音乐情绪',
    soundEffects: '音效',
    soundConsistencyRule: '声音一致性规则',
  },
};

const DIRECTION_KEYS = [
  'creativeDirection',
  'creative_direction',
  'creativeDirections',
  'creative_directions',
  'direction',
  'directionInfo',
];

function findDirection(doc: Obj): Obj {
  const values = DIRECTION_KEYS.map((k) => doc[k]);
  const object = values.find(isObj);
  if (object) return object;
  const list = values.find(Array.isArray);
  return list && isObj(list[0]) ? list[0] : {};
}

function audioPlanOf(obj: Obj): Obj | undefined {
  const plan = [obj.globalAudioPlan, obj.global_audio_plan, obj.audioPlan].find(isObj);
  return plan;
}

function storyboardSetOf(direction: Obj, doc: Obj): Obj {
  return asObj(valueOf(direction, ['storyboard_set'], true) ?? valueOf(doc, ['storyboard_set'], true));
}

const LABEL_PREFIX = /^(?:主题名|主题|方向名|视频方向|方向)[:：\s]*/;

interface CloneContext {
  doc: Obj;
  direction: Obj;
  id: string;
  set: Obj;
  setKey: string;
  plan: Obj | undefined;
}

function cloneContext(text: string): CloneContext {
  const doc = parseTolerantJson(text);
  const direction = findDirection(doc);
  const id = safeKey(textOf(direction, ['direction_id'], '', true)) || 'clone_direction_1';
  const set = storyboardSetOf(direction, doc);
  const setKey = safeKey(textOf(set, ['set_id'], '', true)) || 'set1';
  return { doc, direction, id, set, setKey, plan: audioPlanOf(doc) };
}

export interface CloneDirectionResult {
  directions: VideoDirection[];
  activeDirectionId: string;
  activeSetId: string;
  enabledDirectionIds: string[];
  globalAudioPlan?: Record<string, string>;
}

/** The one clone direction of a clone-analysis answer, with the ids of its direction and set. */
export function parseCloneDirection(text: string): CloneDirectionResult {
  const { doc, direction: d, id, set, setKey, plan } = cloneContext(text);
  const t = (keys: string[], fallback = '') => textOf(d, keys, fallback, true);
  const rawLabel =
    t(['theme_name', 'direction_theme', 'theme', 'direction_label', 'label'])
      .replace(/\r?\n/g, ' ')
      .replace(LABEL_PREFIX, '')
      .trim() || '视频复刻方向 1';
  const goal = t(['direction_goal', 'goal', 'theme'], '迁移参考视频表现语言，重构当前商品视频');
  const arc = splitList(valueOf(d, ['narrative_arc'], true));
  const staticFrameRules = splitList(textOf(set, ['source_reference_logic', 'set_positioning'], '', true));
  const valueArc = asObj(valueOf(d, ['value_arc'], true));
  const analysis = asObj(valueOf(doc, ['productAnalysis'], true));
  const script = textOf(plan, ['ttsFullScript'], '', true);
  const music = textOf(plan, ['backgroundMusic'], '', true);
  const direction: VideoDirection = {
    id,
    label: rawLabel,
    modelHint: '参考图生视频',
    goal,
    audience: '',
    narrativeArc: arc,
    shotCountRange: [1, 12],
    staticFrameRules,
    motionRules: splitList(valueOf(d, ['camera_patterns'], true)),
    cameraPlan: t(['camera_plan'], staticFrameRules.join('；')),
    motionPlan: t(['motion_plan']),
    rhythmPlan: t(['video_rhythm', 'rhythm_plan'], arc.join(' → ')),
    tempoPlan: parseTempoPlan(valueOf(d, ['tempo_plan'], true)),
    lightingPlan: t(['lighting_plan', 'lighting_strategy']),
    scenePlan: t(['scene_plan'], rawLabel),
    storyPlan: t(['story_plan']),
    valueHook: textOf(valueArc, ['value_hook'], '', true),
    valueProof: textOf(valueArc, ['value_proof'], '', true),
    experiencePayoff: textOf(valueArc, ['experience_payoff'], '', true),
    sharingPayoff: textOf(valueArc, ['sharing_payoff'], '', true),
    productLocks: splitList(valueOf(analysis, ['mustKeepElements'], true)),
    avoidRules: splitList(valueOf(analysis, ['forbiddenChanges'], true)),
    qualityBar: splitList(valueOf(d, ['quality_rules'], true)),
    modelRoutingPreference: ['按运行时选择的视频模型能力执行；优先多参考图策略'],
    adCopy: script,
    globalTtsScript: script,
    globalTtsStyle: textOf(plan, ['ttsStyle'], '', true),
    globalMusicDesc: music,
    backgroundAudio: music,
    finalPrompt: [rawLabel, goal, staticFrameRules.join('；'), arc.join(' → ')]
      .filter((p) => p !== '')
      .join('\n'),
    enabled: true,
  };
  return {
    directions: [direction],
    activeDirectionId: id,
    activeSetId: `${id}-${setKey}`,
    enabledDirectionIds: [id],
    ...(plan
      ? {
          globalAudioPlan: readAudioPlan(plan),
        }
      : {}),
  };
}

export const NO_CLONE_SHOTS_ERROR = '分析结果中没有可用分镜 shots';
export const CLONE_QUALITY_SUMMARY =
  '商品结构、颜色、材质、LOGO/文字、比例保持一致；迁移参考视频镜头语言但服务当前商品；运镜与动作清晰可控；光照充足明亮保持商业质感';

function mappingLines(mapping: Obj, durationPlan: Obj): string[] {
  const lines: string[] = [];
  const v = (key: string) => textOrList(valueOf(mapping, [key], true));
  const [start, end, duration] = [v('referenceStart'), v('referenceEnd'), v('referenceDuration')];
  if (start !== '' && end !== '' && duration !== '')
    lines.push(`原视频片段：${start}-${end}，时长 ${duration}s。`);
  const rows: [string, string][] = [
    ['原构图：', 'referenceComposition'],
    ['原运镜：', 'referenceCameraMotion'],
    ['人物动作风格：', 'personActionStyle'],
    ['原场景风格：', 'referenceSceneStyle'],
    ['原人物/动作风格：', 'referenceCharacterStyle'],
    ['原道具关系：', 'referencePropStyle'],
    ['原光影风格：', 'referenceLightingStyle'],
    ['原色彩质感：', 'referenceColorTextureStyle'],
    ['主题作用：', 'referenceThemeFunction'],
    ['保留元素：', 'keptElements'],
    ['改写元素：', 'rewrittenElements'],
    ['迁移逻辑：', 'mappingLogic'],
  ];
  for (const [label, key] of rows) if (v(key) !== '') lines.push(label + v(key));
  const ref = textOrList(valueOf(durationPlan, ['referenceTotalDuration'], true));
  if (ref !== '') {
    const planned = textOrList(valueOf(durationPlan, ['newTotalDuration'], true)) || '需贴近参考总时长';
    lines.push(`时长计划：参考总时长 ${ref}s，新分镜总时长 ${planned}s。`);
  }
  return lines;
}

function audioTextFor(prefix: string, kept: Map<string, string>): string {
  const withoutLast = prefix.includes('-') ? prefix.slice(0, prefix.lastIndexOf('-')) : prefix;
  return kept.get(withoutLast) || kept.get(prefix.split('-')[0]) || '';
}

const shotKey = (s: StoryboardShot) =>
  JSON.stringify([
    s.id,
    s.duration,
    s.timeline.start,
    s.timeline.end,
    s.title,
    s.staticPrompt,
    s.motionPrompt,
  ]);

/**
 * The storyboard shots of a clone-analysis answer: both prompts of every shot cleaned and checked, twins
 * dropped, sets of at most 15 s joined, durations repaired against the reference video's length.
 */
export function parseCloneShots(text: string): StoryboardShot[] {
  const { doc, direction, id, set, setKey, plan } = cloneContext(text);
  const analysis = asObj(valueOf(doc, ['productAnalysis'], true));
  const wearableFlag = valueOf(analysis, ['isWearable'], true);
  const wearable = wearableFlag === true || wearableFlag === 'true';
  const documentAudio = buildAudioMasterText(plan);
  const kept = new Map<string, string>([[id, documentAudio]]);
  const durationPlan = asObj(
    valueOf(set, ['durationPlan'], true) ??
      valueOf(direction, ['durationPlan'], true) ??
      valueOf(doc, ['durationPlan'], true),
  );

  let list: unknown[] = [];
  let prefix = `${id}-${setKey}`;
  const setShots = valueOf(set, ['shots'], true);
  const ownShots = valueOf(direction, ['shots'], true);
  if (Array.isArray(setShots) && setShots.length > 0) list = setShots;
  else if (Array.isArray(ownShots) && ownShots.length > 0) {
    list = ownShots;
    prefix = id;
  } else {
    const top = [doc.shots, doc['镜头列表']].find(Array.isArray) ?? [];
    list = top.filter((s) => {
      const keys = isObj(s) ? Object.keys(s) : [];
      return !(keys.length === 1 && (keys[0] === '说明' || keys[0] === 'description'));
    });
    prefix = 'clone';
  }
  const raws = list.filter(isObj);
  if (raws.length === 0) throw new Error(NO_CLONE_SHOTS_ERROR);

  const directionGoal = textOf(direction, ['direction_goal', 'goal', 'theme'], '', true);
  const shots: StoryboardShot[] = raws.map((raw, i) => {
    const p = i + 1;
    const s = withStrategyFields(raw);
    const c = (keys: string[], fallback = '') => textOf(s, keys, fallback, true);
    const timeline = asObj(valueOf(s, ['timeline', '时间轴'], true));
    const mapping = asObj(valueOf(s, ['referenceShotMapping'], true));
    const duration = String(
      parseDuration(
        valueOf(timeline, ['duration'], true),
        parseDuration(
          valueOf(s, ['duration', '时长'], true),
          parseDuration(valueOf(mapping, ['referenceDuration'], true), 6),
        ),
      ),
    );
    const title = c(['title', 'shot_title', '标题'], `镜头 ${p}`);
    const motionPrompt = cleanShotPrompt(
      c(['motionPrompt', 'motion_prompt', 'prompt_motion', 'prompt', '动态提示词']),
    );
    const staticPrompt = cleanShotPrompt(
      c(['staticPrompt', 'static_prompt', 'prompt_static', '静态提示词', 'previewFrameDescription']),
    );
    assertShotPrompt(staticPrompt, 'static', title);
    assertShotPrompt(motionPrompt, 'motion', title);
    const ownId = c(['id', 'shot_id']) || `shot_${String(p).padStart(2, '0')}`;
    const rawIndex = Number(valueOf(s, ['index', 'shot_index', 'shot'], true));
    const directorModes = parseDirectorModes(valueOf(s, ['director_modes'], true));
    const strategies = Object.fromEntries(STRATEGY_FIELDS.map((f) => [f, c([f])])) as Record<
      (typeof STRATEGY_FIELDS)[number],
      string
    >;
    const lines = mappingLines(mapping, durationPlan);
    const routing = asObj(valueOf(s, ['modelRouting'], true));
    const ownAudio = buildAudioMasterText(audioPlanOf(s));
    return {
      id: `${prefix}-${safeKey(ownId)}`,
      index:
        Number.isFinite(rawIndex) && valueOf(s, ['index', 'shot_index', 'shot'], true) !== undefined
          ? rawIndex
          : p,
      title,
      duration,
      shotType: c(['shotType', 'shot_type', '镜头类型'], '产品镜头'),
      shotTarget: c(['shotTarget', 'shot_target']),
      modelHint: '',
      selected: true,
      status: 'draft',
      previewFrameDescription: c(['previewFrameDescription', 'frame_description', '分镜预览描述']),
      staticPrompt,
      motionPrompt,
      ttsText: c(['ttsText', 'tts_text', 'TTS']),
      backgroundAudio: c(['backgroundAudio', 'background_audio', '背景音']),
      timelineRoles: [],
      directorModes,
      isWearable: wearable,
      categoryGroup: wearable ? 'wearable' : 'other',
      proofStrategy: parseProofStrategy(valueOf(s, ['proof_strategy'], true)),
      frameContract: parseFrameContract(valueOf(s, ['frame_contract'], true)),
      tempoPlan: parseTempoPlan(valueOf(s, ['tempo_plan'], true)),
      ...strategies,
      visualStyleStrategy:
        strategies.visualStyleStrategy || textOf(direction, ['direction_visual_style'], '', true),
      lightingStrategy: strategies.lightingStrategy || textOf(direction, ['direction_lighting'], '', true),
      audioStrategy: strategies.audioStrategy || textOf(direction, ['direction_audio'], '', true),
      drawingModelStrategy:
        strategies.drawingModelStrategy || textOf(direction, ['direction_product_consistency'], '', true),
      timelineStrategy: [
        strategies.timelineStrategy,
        lines.length > 0 ? `复刻时长/映射约束：\n${lines.join('\n')}` : '',
      ]
        .filter((l) => l !== '')
        .join('\n'),
      directionGoal: c(['directionGoal', 'direction_goal', 'shotTarget', 'shot_target'], directionGoal),
      globalAudioMaster: ownAudio || audioTextFor(prefix, kept) || documentAudio,
      timeline: {
        start: textOf(timeline, ['start'], '00:00', true),
        end: textOf(timeline, ['end'], '', true),
        duration,
        transition: textOf(timeline, ['transition', '转场'], '', true),
      },
      modelRouting: {
        shotClass: shotClassOf(valueOf(routing, ['shotClass'], true)),
        reason:
          textOf(routing, ['reason', 'routingReason'], '', true) ||
          textOf(set, ['source_reference_logic'], '', true) ||
          directionGoal ||
          '基于镜头复杂度自动路由',
      },
      qualitySummary: c(['qualitySummary', 'quality_summary'], CLONE_QUALITY_SUMMARY),
      ...(Object.keys(mapping).length > 0 ? { referenceShotMapping: mapping } : {}),
    };
  });

  const seen = new Set<string>();
  const unique = shots.filter((shot) => {
    const key = shotKey(shot);
    if (seen.has(key)) {
      console.info(`[ImageToVideo] 丢弃完全重复分镜 id=${shot.id} title=${shot.title}`);
      return false;
    }
    seen.add(key);
    return true;
  });

  let merged = mergeSetsWithinLimit(unique);
  const timelineAnalysis = asObj(valueOf(doc, ['referenceTimelineAnalysis'], true));
  const reference =
    parseDuration(valueOf(timelineAnalysis, ['estimatedTotalDurationSeconds', 'totalSeconds'], true), 0) ||
    parseDuration(
      valueOf(durationPlan, ['referenceTotalDuration', 'referenceTotalDurationSeconds'], true),
      0,
    );
  const sums = new Map<string, number>();
  for (const shot of merged)
    sums.set(setKeyOf(shot), (sums.get(setKeyOf(shot)) ?? 0) + parseDuration(shot.duration, 0));
  if (reference > 0 && reference <= 15 && merged.length > 1) merged = mergeSetsWithinLimit(merged);
  const { shots: normalized } = normalizeShotDurations(merged, reference > 0 ? reference : 30);
  if (reference > 0) {
    const items = [...sums]
      .filter(([, sum]) => Math.abs(sum - reference) > 2)
      .map(([key, sum]) => `${key}: ${sum}s / 原视频约 ${reference}s`);
    if (items.length > 0)
      console.warn(
        `[ImageToVideo] 分镜总时长与参考视频存在偏差（${items.join('；')}），已保留分镜供用户查看。`,
      );
  }
  return normalized;
}
