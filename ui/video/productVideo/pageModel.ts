// The product-video page's rules as plain functions: storyboard sets shown, what page memory restores,
// which restored entries go back to which watcher, the keyframe, clip, speech and music requests, the
// composition request, the review and optimisation prompts and the optimisation's merge, and a set loaded
// back from its files.
import {
  VIDEO_DIRECTIONS,
  VIDEO_MODEL_CAPABILITIES,
  assertShotPrompt,
  buildKeyframeReferenceRoles,
  cleanShotPrompt,
  getCapForModel,
  nearestSupportedDuration,
  parseDirectorModes,
  parseDuration,
  parseFrameContract,
  parseProofStrategy,
  setKeyOf,
  splitKeyframeReferences,
  textOf,
  valueOf,
  isObj,
  type CreativeBrief,
  type PersonaPolicy,
  type VideoDirection,
  type VideoModelRecord,
} from '../storyboard';
import type { ComposeFinalVideoRequest } from '@core/host';
import type { PageDirection, PageShot, TaskKind, VideoPageTask } from './pageTypes';
import { MASS_CATEGORY, type VideoSetManifest } from './videoSet';
import { videoSetRoleFiles } from '@core/shop/fileNames';

// Storyboard sets.
export interface SetOption {
  value: string;
  label: string;
}

const titleWordOf = (label: string) =>
  String(label ?? '')
    .split(/[/｜|]/)[0]
    .trim();

/** The "分镜表" options: one per set key, labelled by its direction, in order of their smallest index. */
export function storyboardSetOptions(
  shots: readonly PageShot[],
  directions: readonly VideoDirection[],
): SetOption[] {
  const groups = new Map<string, number>();
  for (const s of shots) {
    const key = setKeyOf(s);
    groups.set(key, Math.min(groups.get(key) ?? Infinity, Number(s.index) || 0));
  }
  return [...groups.entries()]
    .sort((a, b) => a[1] - b[1] || (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0))
    .map(([key]) => {
      const d = directions.find((x) => x.id === key || key.startsWith(`${x.id}-`));
      return { value: key, label: d ? titleWordOf(d.label) || d.id : unknownSetLabel(shots, key) };
    });
}

/**
 * A set whose direction is not among the given ones (a clone set of an earlier analysis): its title as its
 * files name it, else a plain word; never the internal id.
 */
function unknownSetLabel(shots: readonly PageShot[], key: string): string {
  const file = shots.find((s) => setKeyOf(s) === key && s.videoSetFiles?.storyboardImage)?.videoSetFiles
    ?.storyboardImage;
  const title = /^(.*)-分镜\d{2,}-/.exec(file ?? '')?.[1] ?? '';
  const word = /^套视频名-.*?-(.+)$/.exec(title)?.[1] ?? title;
  return word || (key.startsWith('clone') ? '视频复刻' : '分镜表');
}

export function activeSetKey(shots: readonly PageShot[], directions: readonly VideoDirection[], id: string) {
  const options = storyboardSetOptions(shots, directions);
  return options.some((o) => o.value === id) ? id : (options[0]?.value ?? '');
}

export function shotsOfSet(shots: readonly PageShot[], key: string): PageShot[] {
  return shots.filter((s) => setKeyOf(s) === key).sort((a, b) => a.index - b.index);
}

// Page memory.
/** Busy flags are never restored: a run that was left mid-way is not running in the page that mounts. */
export const UNRESTORED_BUSY_FIELDS = ['submitting', 'generatingStoryboard', 'reviewingShotDirections'];

const isDataUrl = (v: unknown) => typeof v === 'string' && v.startsWith('data:');

/** A shot as page memory keeps it: data URLs dropped where a saved file stands for them. */
export function shotForMemory(shot: PageShot): PageShot {
  const out = { ...shot };
  if (isDataUrl(out.previewRemoteUrl) && out.previewLocalPath) delete out.previewRemoteUrl;
  if (isDataUrl(out.previewImageUrl)) delete out.previewImageUrl;
  if (isDataUrl(out.videoRemoteUrl)) delete out.videoRemoteUrl;
  if (isDataUrl(out.videoPreviewUrl)) delete out.videoPreviewUrl;
  if (isDataUrl(out.audioRemoteUrl)) delete out.audioRemoteUrl;
  return out;
}

/**
 * The stored page memory before it is restored: busy flags dropped, a video model kept by name turned into
 * its catalogue id (or empty when no record has that name).
 */
export function beforeRestoreMemory(
  stored: Record<string, unknown>,
  models: readonly VideoModelRecord[],
): Record<string, unknown> {
  const out = { ...stored };
  for (const k of UNRESTORED_BUSY_FIELDS) delete out[k];
  const video = out.selectedVideoModel;
  if (typeof video === 'string' && video !== '' && !/^\d+$/.test(video)) {
    const lower = video.toLowerCase();
    const rec = models.find((m) => (m.model_name ?? m.modelName ?? '').toLowerCase() === lower);
    out.selectedVideoModel = rec?.id !== undefined ? String(rec.id) : '';
  }
  return out;
}

/** The watcher of a task entry: its recorded kind, else (older entries) read from its label. */
export function kindOfEntry(entry: VideoPageTask): TaskKind {
  if (entry.kind) return entry.kind;
  if (entry.label.startsWith('口播｜') || entry.status.startsWith('TTS')) return 'speech';
  if (entry.label.startsWith('BGM｜') || /^(音乐|歌词模式)/.test(entry.status)) return 'music';
  return 'video';
}

const WAITING_WORDS = ['已提交', '下载并保存', '生成中'];

/** Entries that still wait and are not yet watched: each goes to the watcher of its own kind. */
export function entriesToReattach(
  tasks: readonly VideoPageTask[],
  watched: ReadonlySet<string>,
): { entry: VideoPageTask; kind: TaskKind }[] {
  return tasks
    .filter(
      (t) =>
        t.outputKind === 'internal' &&
        !watched.has(String(t.id)) &&
        WAITING_WORDS.some((w) => t.status.includes(w)),
    )
    .map((entry) => ({ entry, kind: kindOfEntry(entry) }));
}

// Product analysis.
/** The warning of a brief whose product facts come to fewer than 60 characters, else null. */
export function thinFactsWarning(brief: CreativeBrief, label: string): string | null {
  const f = brief.productFacts;
  const parts = [
    f.productName,
    f.category,
    f.structure,
    f.color,
    f.material,
    (f.sellingPoints ?? []).join('、'),
    f.primaryProductView,
    (f.detectedViews ?? []).join('、'),
    (f.missingViews ?? []).join('、'),
    (f.usableMotionLanguage ?? []).join('、'),
    f.motionRiskWarning,
  ].filter((p) => typeof p === 'string' && p.trim() !== '');
  if (parts.join('｜').length >= 60) return null;
  return `方向「${label}」：商品分析资料信息量过少（<60 字），可能影响分镜质量，请提交视频前人工确认动作和商品事实。`;
}

// Keyframes.
export const SCENE_ANCHOR_NOTE =
  '【场景一致性 · 附加参考帧】本次提交多附带一张上一分镜的关键帧作为场景锚定参考帧（位于参考图末尾）。' +
  '该锚定帧只用于锁定空间：空间布局、家具、门窗、地面材质与主光方向必须与之一致；' +
  '人物姿态、景别、构图、表情、道具与服装按本镜的静态与动态提示词执行，不得照搬上一分镜；' +
  '若两镜处于不同时间与空间（描述明显换场），以本镜静态提示词新建场景，忽略锚定帧的空间。';

export interface KeyframeRequest {
  prompt: string;
  images: string[];
  roles: ReturnType<typeof buildKeyframeReferenceRoles>;
}

export function buildKeyframeRequest(
  personaPolicy: PersonaPolicy | undefined,
  prompt: string,
  productUrls: readonly string[],
  styleUrls: readonly string[],
  anchor?: string,
): KeyframeRequest {
  const split = splitKeyframeReferences(personaPolicy, 7, productUrls, styleUrls);
  let styles = split.styleReferences;
  if (anchor) {
    styles = [...styles.slice(0, Math.max(0, 7 - split.productReferences.length - 1)), anchor];
  }
  return {
    prompt: (anchor ? `${prompt.trim()}\n\n${SCENE_ANCHOR_NOTE}` : prompt).trim(),
    images: [...split.productReferences, ...styles],
    roles: buildKeyframeReferenceRoles(split.productReferences, styles),
  };
}

// Clips.
export interface DurationFix {
  shot: PageShot;
  duration: number;
  changed: boolean;
}

/** Each shot's duration fitted to its model, and the one warning that lists the changed ones. */
export function fitShotDurations(
  shots: readonly PageShot[],
  selectedVideoModel: string,
  models: readonly VideoModelRecord[],
): { fixes: DurationFix[]; warning: string | null } {
  const fixes = shots.map((shot) => {
    const cap = getCapForModel(shot.modelHint || selectedVideoModel, models);
    const wanted = parseDuration(shot.duration, 1);
    const duration = nearestSupportedDuration(wanted, cap.durations);
    return { shot, duration, changed: duration !== wanted };
  });
  const changed = fixes.filter((f) => f.changed);
  const warning =
    changed.length === 0
      ? null
      : '部分模型不支持原分镜时长，已按最接近的支持时长继续提交：' +
        changed
          .map(
            (f) => `${f.shot.index}. ${f.shot.title}：${parseDuration(f.shot.duration, 1)}s→${f.duration}s`,
          )
          .join('；');
  return { fixes, warning };
}

/** The shot as sent with a fitted duration: its duration and timeline carry the new length. */
export function withDuration(shot: PageShot, duration: number): PageShot {
  if (parseDuration(shot.duration, 1) === duration) return shot;
  return {
    ...shot,
    duration: String(duration),
    timeline: { ...shot.timeline, duration: String(duration), end: `${duration}s` },
  };
}

// Speech and music.
export interface AudioSubmission {
  prompt: string;
  billing_task_id?: string;
  extra: Record<string, unknown>;
  label: string;
  status: string;
}

export function buildSpeechSubmission(
  text: string,
  label: string,
  direction: Partial<PageDirection>,
  extra: Record<string, unknown>,
): AudioSubmission {
  const prompt = String(text ?? '').trim();
  if (!prompt) throw new Error('没有可生成口播的 TTS 文本');
  const voice = direction.ttsVoiceId ?? 'Elegant_Man';
  const speed = direction.ttsSpeed ?? 1;
  return {
    prompt,
    extra: {
      voice,
      speed,
      params: {
        text: prompt,
        voice_id: voice,
        emotion: direction.ttsEmotion ?? 'happy',
        speed,
        pitch: direction.ttsPitch ?? 0,
        enable_base64_output: false,
        english_normalization: false,
        source: 'image_to_video_tts',
        label,
        ...extra,
      },
    },
    label: `口播｜${label}`,
    status: 'TTS已提交，等待音频生成',
  };
}

export interface MusicOptions {
  directionId?: string;
  mode: 'inspiration' | 'lyrics';
  musicTitle?: string;
  musicStyleDesc?: string;
  lyrics?: string;
  instrumental?: boolean;
  targetDuration?: number;
}

export interface MusicModelOption {
  value: string;
  label?: string;
  _modelName?: string;
}

/** The music model of a mode: the one named "custom" for lyrics, "single" for inspiration. */
export function musicModelFor(
  mode: MusicOptions['mode'],
  options: readonly MusicModelOption[],
  selected: string,
): string {
  if (options.length === 0) throw new Error('请先在后台配置并选择音乐模型（Suno）');
  const word = mode === 'lyrics' ? 'custom' : 'single';
  const found = options.find((o) => (o._modelName || o.label || o.value).toLowerCase().includes(word));
  if (found) return found.value;
  if (mode === 'inspiration') return selected;
  throw new Error('未找到歌词模式 Suno 模型（suno-v5.5-custom）。请先在后台模型管理中启用该模型');
}

export function buildMusicSubmission(
  text: string,
  label: string,
  options: MusicOptions,
  page: { musicTitle?: string; globalMusicLyrics?: string },
): AudioSubmission {
  const rest = { ...options } as Record<string, unknown>;
  if (options.mode === 'lyrics') {
    const lyrics = String(options.lyrics ?? page.globalMusicLyrics ?? '').trim();
    if (!lyrics)
      throw new Error('歌词模式需要先在「执行分析」自动生成歌词（或 LLM 已填入 globalMusicLyrics）');
    const title = String(options.musicTitle ?? '').trim();
    if (!title) throw new Error('歌词模式需要歌曲标题（1-80 字）');
    const tags = String(options.musicStyleDesc ?? '')
      .replace(/[，；]/g, ',')
      .trim();
    if (!tags) throw new Error('歌词模式需要风格情感描述（1-1000 字英文逗号分隔）');
    return {
      prompt: lyrics,
      extra: {
        params: {
          title: title.slice(0, 80),
          prompt: lyrics,
          tags,
          source: 'image_to_video_music',
          label,
          music_mode: 'lyrics',
          ...rest,
        },
      },
      label: `BGM｜${label}`,
      status: '歌词模式已提交，等待 Suno 生成',
    };
  }
  const body = String(text ?? '').trim();
  if (!body) throw new Error('没有可生成 BGM 的描述');
  const seconds = Number(options.targetDuration) || 0;
  let prompt = seconds > 0 ? `${body}（目标时长约 ${seconds} 秒）` : body;
  if (options.musicStyleDesc?.trim()) prompt += `\n风格：${options.musicStyleDesc.trim()}`;
  const title = (options.musicTitle || page.musicTitle || `${label} BGM`).slice(0, 80);
  return {
    prompt,
    billing_task_id: 'music_generation',
    extra: {
      params: {
        title,
        description: prompt,
        make_instrumental: options.instrumental === false ? 'false' : 'true',
        target_duration: seconds,
        source: 'image_to_video_music',
        label,
        music_mode: 'inspiration',
        ...rest,
      },
    },
    label: `BGM｜${label}`,
    status: '音乐已提交，等待 Suno 生成',
  };
}

// Composition.
/** The shots composed: the active set's selected shots with a saved clip, by index. */
export function composableShots(shots: readonly PageShot[]): PageShot[] {
  return shots.filter((s) => s.selected && s.videoLocalPath).sort((a, b) => a.index - b.index);
}

/** A set's own narration and music: the files its manifest records as saved, as shop paths. */
export interface SetAudioFiles {
  narration?: string;
  music?: string;
}

export function setAudioFiles(
  manifest: Pick<VideoSetManifest, 'audio'> | null,
  pathOf: (fileName: string) => string,
): SetAudioFiles | null {
  if (!manifest) return null;
  const a = manifest.audio;
  return {
    narration:
      a?.globalAudioStatus === 'success' && a.globalAudioFileName ? pathOf(a.globalAudioFileName) : undefined,
    music:
      a?.globalMusicStatus === 'success' && a.globalMusicFileName ? pathOf(a.globalMusicFileName) : undefined,
  };
}

/**
 * The composition request. A set with a manifest takes only its own narration and music (another set's
 * files on the same direction never go into its film); without one, the direction's saved files.
 */
export function buildComposeRequest(
  root: string,
  shots: readonly PageShot[],
  direction: Partial<PageDirection> | undefined,
  outputFileName: string,
  own: SetAudioFiles | null = null,
): ComposeFinalVideoRequest {
  const ownNarration = shots.some((s) => s.audioLocalPath);
  const useTts = direction?.useGlobalTtsInCompose !== false;
  const useMusic = direction?.useGlobalMusicInCompose !== false;
  const req: ComposeFinalVideoRequest = {
    root_path: root,
    shots: shots.map((s) => ({
      index: s.index,
      title: s.title,
      video_path: s.videoLocalPath!,
      ...(s.audioLocalPath ? { narration_path: s.audioLocalPath } : {}),
    })),
    output_file_name: outputFileName,
    bgm_volume: 0.22,
    narration_volume: 1,
  };
  const narration = own ? own.narration : direction?.audioLocalPath;
  const music = own ? own.music : direction?.musicLocalPath;
  if (!ownNarration && useTts && narration) req.global_narration_path = narration;
  if (useMusic && music) req.background_music_path = music;
  return req;
}

export function audioLabelOf(result: { has_narration?: boolean; has_background_music?: boolean }): string {
  const parts = [result.has_narration ? '含口播' : '', result.has_background_music ? '含背景乐' : ''].filter(
    Boolean,
  );
  return parts.length ? parts.join(' / ') : '无额外音频';
}

// Review and optimisation.
const shotsOfDirection = (shots: readonly PageShot[], id: string) =>
  shots.filter((s) => s.id.startsWith(`${id}-`));

const reviewShot = (s: PageShot) => ({
  shot_id: s.id,
  shot_index: s.index,
  shot_title: s.title,
  shot_type: s.shotType,
  shot_target: s.shotTarget,
  duration: s.duration,
  preview_frame_description: s.previewFrameDescription,
  static_prompt: s.staticPrompt,
  motion_prompt: s.motionPrompt,
  tts_text: s.ttsText,
  category_strategy: s.categoryStrategy,
  visual_style_strategy: s.visualStyleStrategy,
  lighting_strategy: s.lightingStrategy,
  camera_strategy: s.cameraStrategy,
  rhythm_strategy: s.rhythmStrategy,
  audio_strategy: s.audioStrategy,
  drawing_model_strategy: s.drawingModelStrategy,
  video_model_strategy: s.videoModelStrategy,
  timeline_strategy: s.timelineStrategy,
  timeline: s.timeline,
  model_routing: s.modelRouting,
  quality_summary: s.qualitySummary,
});

const REVIEW_CRITERIA = [
  '方向目标是否清晰，所有镜头都服务该方向的购买理由',
  '是否构成一个从情境到结果的完整应用故事',
  '30 秒内是否只有一个典型主场景',
  '是否以主商品图 images[0] 作为商品参考，商品形态一致',
  '镜头数量是否由时间轴自然产生：每镜硬上限 15 秒，不按模板切分，不平均分配时长',
  '静态提示词是否只描述关键帧画面',
  '动态提示词是否可直接用于图生视频',
  '是否杜撰功能、是否出现暗调画面',
  '同一方向是否保持一种镜头语言',
  '是否有节奏曲线',
  '快节奏段落是否有动机',
  '镜头之间的切换是否有动机',
  '是否以克制作为高级感来源',
  '每个镜头是否只承担一个职责',
  '创意隐喻镜头是否不超过一个',
  '整体是否具备商业价值',
];

export function buildReviewPrompt(directions: readonly VideoDirection[], shots: readonly PageShot[]): string {
  const doc = {
    directions: directions.map((d) => ({
      direction_id: d.id,
      direction_label: d.label,
      goal: d.goal,
      story_plan: d.storyPlan ?? '',
      scene_plan: d.scenePlan,
      rhythm_plan: d.rhythmPlan,
      camera_plan: d.cameraPlan,
      motion_plan: d.motionPlan,
      narrative_arc: d.narrativeArc,
      static_frame_rules: d.staticFrameRules,
      motion_rules: d.motionRules,
      avoid_rules: d.avoidRules,
      quality_bar: d.qualityBar,
      shots: shotsOfDirection(shots, d.id).map(reviewShot),
    })),
  };
  const shape = {
    overall_score: 0,
    overall_comments: '',
    directions_review: [
      {
        direction_id: '',
        direction_label: '',
        direction_score: 0,
        clarity_score: 0,
        story_score: 0,
        static_prompt_score: 0,
        motion_prompt_score: 0,
        product_consistency_score: 0,
        story_completeness_score: 0,
        continuity_score: 0,
        cinematic_quality_score: 0,
        issues: [],
        suggestions: [],
      },
    ],
    global_issues: [],
    optimization_priority: [],
  };
  return [
    '你是电商商品视频分镜质量总监。请评审当前分镜是否能生成高质量商品相关视频，重点判断方向目标、故事完整度、静态与动态提示词质量、商品一致性、镜头连贯与电影感。',
    '',
    '# 待评审分镜',
    JSON.stringify(doc, null, 2),
    '',
    '# 评审标准',
    ...REVIEW_CRITERIA.map((c, i) => `${i + 1}. ${c}`),
    '',
    '请输出纯 JSON，不要 Markdown：',
    JSON.stringify(shape, null, 2),
  ].join('\n');
}

export function buildOptimizePrompt(
  directions: readonly VideoDirection[],
  shots: readonly PageShot[],
  review: unknown,
  totalDuration: string,
  supported: readonly string[],
): string {
  const n = Number(totalDuration);
  const target = Math.min(120, Math.max(4, Number.isFinite(n) ? n : 15));
  const data = {
    target_total_duration_per_storyboard_set: target,
    video_model_supported_durations: supported,
    duration_control_principle:
      '时长控制必须影响情节细粒度：总时长越短，镜头越少、每镜职责越集中；总时长越长，情节越细，而不是机械拉长单镜。',
    original_directions: directions.map((d) => {
      const own = shotsOfDirection(shots, d.id);
      const sets = new Map<string, PageShot[]>();
      for (const s of own) sets.set(setKeyOf(s), [...(sets.get(setKeyOf(s)) ?? []), s]);
      return {
        direction_id: d.id,
        direction_label: d.label,
        direction_goal: d.goal,
        story_plan: d.storyPlan ?? '',
        scene_plan: d.scenePlan,
        rhythm_plan: d.rhythmPlan,
        camera_plan: d.cameraPlan,
        motion_plan: d.motionPlan,
        storyboard_set_duration_summaries: [...sets.entries()].map(([setId, list]) => {
          const actual = list.reduce((sum, s) => sum + parseDuration(s.duration, 0), 0);
          return {
            set_id: setId,
            target_total_duration: target,
            actual_total_duration: actual,
            diff: actual - target,
            shot_count: list.length,
            shot_ids: list.map((s) => s.id),
          };
        }),
        shots: own.map((s) => {
          const { preview_frame_description: _p, ...rest } = reviewShot(s);
          return {
            ...rest,
            background_music: s.backgroundAudio,
            director_modes: s.directorModes,
            proof_strategy: s.proofStrategy,
            frame_contract: s.frameContract,
            global_audio_master: s.globalAudioMaster,
          };
        }),
      };
    }),
    review,
  };
  const durations = supported.length ? supported.join('/') : '自动';
  return [
    '基于之前的分镜评审结果，请根据评审建议优化改进分镜设计，输出改进后的完整分镜结构，保持JSON格式不变。',
    '',
    '# 时长、典型主场景与商品主视角规则（强制）',
    '- 目标时长按每个分镜表单独计算；30 秒内只保留一个典型主场景；禁止机械地改动时长。',
    '- 镜头由时间轴自然产生，每镜最长 15 秒；每个分镜表的镜头时长之和与目标相差不超过 ±2 秒。',
    `- 当前选择的视频模型仅支持每镜 ${durations} 秒；输出每个 shot.duration 必须使用这些时长之一。宁可删减关键帧镜头，也不要四舍五入时长。`,
    '- shot_id 必须保留其分镜表前缀。',
    '',
    '# 方向级完整剧情、镜头连贯、节奏曲线与高级感规则（强制）',
    '- 每个方向讲完一个完整故事；镜头之间动作与视线连贯；节奏有起伏；以克制体现高级感。',
    '',
    '# 镜头职责、导演模式、连续性与创意联想回收（强制）',
    '- 每镜只承担一个职责，从八种导演模式中选择；每镜必须给出 proof_strategy 与 frame_contract。',
    '',
    '# 原始分镜数据',
    JSON.stringify(data, null, 2),
    '',
    '# 输出要求',
    '输出纯 JSON：{"directions":[{"direction_id","direction_label","direction_goal","story_plan","rhythm_plan","camera_plan","motion_plan","global_audio_plan":{"ttsFullScript","ttsStyle","ttsLoudness","voiceConsistency","backgroundMusic","musicTempo","mixingRule","soundConsistencyRule"},"shots":[{"shot_id","shot_index","shot_title","shot_type","shot_target","duration","static_prompt","motion_prompt","tts_text","background_music","director_modes","proof_strategy","frame_contract","category_strategy","visual_style_strategy","lighting_strategy","camera_strategy","rhythm_strategy","audio_strategy","drawing_model_strategy","video_model_strategy","timeline_strategy","timeline":{"start","end","duration","transition"},"model_routing":{"shot_class","video_model","reason"},"quality_targets":{"product_consistency","camera_consistency","motion_consistency","lighting_consistency","brand_consistency"}}]}]}',
  ].join('\n');
}

const AUDIO_PLAN_FIELDS = [
  ['ttsFullScript', 'tts_full_script'],
  ['ttsStyle', 'tts_style'],
  ['ttsLoudness', 'tts_loudness'],
  ['voiceConsistency', 'voice_consistency'],
  ['backgroundMusic', 'background_music'],
  ['musicTempo', 'music_tempo'],
  ['mixingRule', 'mixing_rule'],
  ['soundConsistencyRule', 'sound_consistency_rule'],
];

type StrategyField =
  | 'categoryStrategy'
  | 'visualStyleStrategy'
  | 'lightingStrategy'
  | 'cameraStrategy'
  | 'rhythmStrategy'
  | 'audioStrategy'
  | 'drawingModelStrategy'
  | 'videoModelStrategy'
  | 'timelineStrategy';

const STRATEGY_KEYS: [StrategyField, string][] = [
  ['categoryStrategy', 'category_strategy'],
  ['visualStyleStrategy', 'visual_style_strategy'],
  ['lightingStrategy', 'lighting_strategy'],
  ['cameraStrategy', 'camera_strategy'],
  ['rhythmStrategy', 'rhythm_strategy'],
  ['audioStrategy', 'audio_strategy'],
  ['drawingModelStrategy', 'drawing_model_strategy'],
  ['videoModelStrategy', 'video_model_strategy'],
  ['timelineStrategy', 'timeline_strategy'],
];

const MEDIA_FIELDS: (keyof PageShot)[] = [
  'previewLocalPath',
  'previewRemoteUrl',
  'previewImageUrl',
  'storyboardTaskId',
  'videoTaskId',
  'videoLocalPath',
  'videoPreviewUrl',
  'videoRemoteUrl',
  'audioLocalPath',
  'audioRemoteUrl',
  'audioUrl',
  'mixedVideoLocalPath',
  'mixedVideoUrl',
];

const DEFAULT_QUALITY = '商品一致性、景别构图、动作连贯、光线与色调在全片保持一致。';

const strategyFields = (read: (snake: string) => string) =>
  Object.fromEntries(STRATEGY_KEYS.map(([k, snake]) => [k, read(snake)])) as Record<StrategyField, string>;

const strategyKey = (s: Partial<PageShot>) =>
  JSON.stringify([
    s.directorModes ?? [],
    s.proofStrategy ?? null,
    s.frameContract ?? null,
    ...STRATEGY_KEYS.map(([k]) => s[k] ?? ''),
    s.timeline?.transition ?? '',
  ]);

export interface OptimizeResult {
  directions: VideoDirection[];
  shots: PageShot[];
  changed: boolean;
}

/**
 * Applies an optimisation answer: the returned directions take their plans, their shots are rebuilt, a
 * changed shot goes back to draft without its media, an unchanged one keeps them; other shots stay.
 * Null when the answer has no `directions` list. Throws the message of a prompt or frame-contract check.
 */
interface HomeSet {
  key: string;
  shots: PageShot[];
  groupId?: string;
  /** The set's title, read back from a role file name ("<title>-分镜NN-…"). */
  title: string;
}

/** The set a direction's optimised shots belong to: the preferred (active) set when it is one of them. */
function homeSetOf(shots: readonly PageShot[], preferred: string): HomeSet | null {
  const keys = [...new Set(shots.map((s) => setKeyOf(s)))];
  const key = keys.includes(preferred) ? preferred : keys[0];
  if (!key) return null;
  const own = shots.filter((s) => setKeyOf(s) === key);
  const tied = own.find((s) => s.videoSetGroupId && s.videoSetFiles?.storyboardImage);
  const title = /^(.*)-分镜\d{2,}-/.exec(tied?.videoSetFiles?.storyboardImage ?? '')?.[1] ?? '';
  return { key, shots: own, groupId: tied?.videoSetGroupId, title };
}

export function applyOptimization(
  doc: Record<string, unknown>,
  directions: readonly VideoDirection[],
  shots: readonly PageShot[],
  assertContracts: (shots: PageShot[]) => void,
  preferredSet = '',
): OptimizeResult | null {
  const list = valueOf(doc, ['directions']);
  if (!Array.isArray(list)) return null;
  const nextDirections = directions.map((d) => ({ ...d }));
  const answered = new Set<string>();
  const replacedDirections = new Set<string>();
  const replacedSets = new Set<string>();
  const newShots: PageShot[] = [];
  for (const raw of list) {
    if (!isObj(raw)) continue;
    const dirId = textOf(raw, ['direction_id']);
    if (!dirId) continue;
    answered.add(dirId);
    const target = nextDirections.find((d) => d.id === dirId);
    if (target) {
      const t = (keys: string[], old: string | undefined) => textOf(raw, keys) || old || '';
      target.goal = t(['direction_goal', 'goal'], target.goal);
      target.storyPlan = t(['story_plan'], target.storyPlan);
      target.rhythmPlan = t(['rhythm_plan', 'video_rhythm'], target.rhythmPlan);
      target.cameraPlan = t(['camera_plan'], target.cameraPlan);
      target.motionPlan = t(['motion_plan'], target.motionPlan);
    }
    const plan = valueOf(raw, ['global_audio_plan']);
    const planText = isObj(plan)
      ? AUDIO_PLAN_FIELDS.map((keys) => textOf(plan, keys))
          .filter(Boolean)
          .join('\n')
      : '';
    const oldOfDirection = shots.filter((s) => s.id.startsWith(`${dirId}-`));
    const unifiedAudio = planText || oldOfDirection.find((s) => s.globalAudioMaster)?.globalAudioMaster || '';
    const home = homeSetOf(oldOfDirection, preferredSet);
    const taken = new Set<string>();
    const rawShots = valueOf(raw, ['shots']);
    const built: PageShot[] = [];
    (Array.isArray(rawShots) ? rawShots : []).forEach((rs, i) => {
      if (!isObj(rs)) return;
      const strategy = [
        valueOf(rs, ['strategy']),
        valueOf(rs, ['strategies']),
        valueOf(rs, ['shot_strategy']),
      ].find(isObj);
      const rsText = (keys: string[]) => textOf(rs, keys) || (strategy ? textOf(strategy, keys) : '');
      const givenId = textOf(rs, ['shot_id']);
      const givenIndex = Number(textOf(rs, ['shot_index']) || textOf(rs, ['index'])) || 0;
      let id = givenId.startsWith(`${dirId}-`)
        ? givenId
        : `${dirId}-${givenId || textOf(rs, ['shot_index']) || textOf(rs, ['index']) || i + 1}`;
      // An id without the set's part (the answer may leave it out) names a shot of the set the direction
      // was reviewed in: by its last part, else by its index there; a new shot joins that set.
      if (home && !shots.some((s) => s.id === id) && setKeyOf({ id }) !== home.key) {
        const tail = id.split('-').pop() ?? '';
        const byTail = home.shots.find((s) => s.id === `${home.key}-${tail}` && !taken.has(s.id));
        const byIndex = home.shots.find((s) => s.index === (givenIndex || i + 1) && !taken.has(s.id));
        id = (byTail ?? byIndex)?.id ?? `${home.key}-${tail}`;
      }
      taken.add(id);
      const old = shots.find((s) => s.id === id);
      const title = rsText(['shot_title']) || old?.title || `镜头 ${i + 1}`;
      const staticPrompt = cleanShotPrompt(rsText(['static_prompt']));
      const motionPrompt = cleanShotPrompt(rsText(['motion_prompt']));
      assertShotPrompt(staticPrompt, 'static', title);
      assertShotPrompt(motionPrompt, 'motion', title);
      const tl = valueOf(rs, ['timeline']);
      const routing = valueOf(rs, ['model_routing']);
      const duration = String(parseDuration(rsText(['duration']) || old?.duration));
      const index = Number(textOf(rs, ['shot_index']) || textOf(rs, ['index'])) || old?.index || i + 1;
      const next: PageShot = {
        ...(old ?? ({} as PageShot)),
        id,
        index,
        title,
        duration,
        shotType: rsText(['shot_type']) || '产品镜头',
        shotTarget: rsText(['shot_target']),
        modelHint: '',
        selected: true,
        previewFrameDescription: rsText(['preview_frame_description']) || old?.previewFrameDescription || '',
        staticPrompt,
        motionPrompt,
        ttsText: rsText(['tts_text']),
        backgroundAudio: rsText(['background_music']),
        directorModes: parseDirectorModes(valueOf(rs, ['director_modes'])),
        proofStrategy: parseProofStrategy(valueOf(rs, ['proof_strategy'])),
        frameContract: parseFrameContract(valueOf(rs, ['frame_contract'])),
        ...strategyFields((snake) => rsText([snake])),
        globalAudioMaster: unifiedAudio || old?.globalAudioMaster || '',
        timeline: {
          start: textOf(tl, ['start']) || '00:00',
          end: textOf(tl, ['end']),
          duration: textOf(tl, ['duration']) || duration,
          transition: textOf(tl, ['transition']),
        },
        modelRouting: {
          shotClass: (textOf(routing, ['shot_class']) || 'A_simple') as PageShot['modelRouting']['shotClass'],
          reason: textOf(routing, ['reason']) || '基于镜头复杂度自动路由',
        },
        qualitySummary: rsText(['quality_summary']) || old?.qualitySummary || DEFAULT_QUALITY,
        status: old?.status || 'draft',
        timelineRoles: old?.timelineRoles ?? [],
        isWearable: old?.isWearable ?? false,
        categoryGroup: old?.categoryGroup ?? 'other',
      };
      const changed =
        !!old &&
        (old.staticPrompt !== next.staticPrompt ||
          old.motionPrompt !== next.motionPrompt ||
          parseDuration(old.duration) !== parseDuration(next.duration) ||
          strategyKey(old) !== strategyKey(next) ||
          (old.globalAudioMaster ?? '') !== next.globalAudioMaster);
      if (changed) {
        next.status = 'draft';
        for (const k of MEDIA_FIELDS) delete next[k];
      }
      if (!old && home?.title && setKeyOf(next) === home.key) {
        next.videoSetGroupId = home.groupId;
        next.videoSetFiles = videoSetRoleFiles(home.title, next);
      }
      built.push(next);
    });
    assertContracts(built);
    newShots.push(...built);
    if (home) replacedSets.add(home.key);
    else replacedDirections.add(dirId);
    for (const b of built) replacedSets.add(setKeyOf(b));
  }
  // The sets the answer rebuilt are replaced; other sets of the same direction keep their shots and media.
  const kept = shots.filter(
    (s) => !replacedSets.has(setKeyOf(s)) && ![...replacedDirections].some((id) => s.id.startsWith(`${id}-`)),
  );
  return { directions: nextDirections, shots: [...kept, ...newShots], changed: answered.size > 0 };
}

// Loading a set.
export interface LoadedSet {
  shots: PageShot[];
  mode: string;
  ratio: string;
  resolution: string;
  totalDuration: string;
  directionId: string;
  /** The catalogue id of the set's video model, or '' when it is not restored. */
  videoModel: string;
}

const pick = (raw: unknown, keys: string[]) => textOf(raw, keys, '', false) || textOf(raw, keys, '', true);
const isTableModel = (name: string) => Object.hasOwn(VIDEO_MODEL_CAPABILITIES, name);

/**
 * The editor state of a set read back from its manifest and storyboard file. Clips, narration and
 * keyframes are taken from the manifest's role files whose state is "success", as full shop paths, so a
 * set loaded from its card can go on (its storyboard file was written before any media existed).
 */
export function restoreVideoSet(
  manifest: VideoSetManifest,
  storyboard: { shots?: unknown[] } | null,
  options: {
    root: string;
    /** Turns a catalogue model name into the page's id ('' when none). */
    modelIdOf: (name: string) => string;
    /** Only model names of the capability table are restored (the card's load action). */
    tableModelsOnly: boolean;
    /** The shop path of a MASS file ("<root>/功能图/MASS-半成品/<name>", or the category path in a browser). */
    massPath: (name: string) => string;
  },
): LoadedSet {
  const rawShots: unknown[] =
    Array.isArray(storyboard?.shots) && storyboard.shots.length > 0
      ? storyboard.shots
      : (manifest.shots ?? []);
  const setId = manifest.setId || 'vset';
  const shots = rawShots.map((raw, i): PageShot => {
    const position = i + 1;
    const id = pick(raw, ['id', 'shot_id']) || `${setId}-${position}`;
    const entry = manifest.shots?.find((e) => e.shotId === id) ?? manifest.shots?.[i];
    const duration = pick(raw, ['duration']) || entry?.duration || '6';
    const hint = pick(raw, ['model_hint']);
    const files = (
      isObj(valueOf(raw, ['video_set_files'])) ? valueOf(raw, ['video_set_files']) : entry?.files
    ) as PageShot['videoSetFiles'] | undefined;
    const ok = (role: keyof NonNullable<PageShot['videoSetFiles']>) =>
      entry?.statuses?.[role] === 'success' && entry.files?.[role] ? options.massPath(entry.files[role]) : '';
    const tl = valueOf(raw, ['timeline']);
    const routing = valueOf(raw, ['model_routing']);
    const hintId = hint ? options.modelIdOf(hint) || hint : '';
    return {
      id,
      index: Number(pick(raw, ['index', 'shot_index'])) || position,
      title: pick(raw, ['title', 'shot_title']) || entry?.shotTitle || `镜头 ${position}`,
      duration,
      shotType: pick(raw, ['shot_type']) || '产品镜头',
      shotTarget: pick(raw, ['shot_target']),
      modelHint:
        hint && (!options.tableModelsOnly || isTableModel(hint) || isTableModel(hintId)) ? hintId : '',
      selected: true,
      status: 'draft',
      previewFrameDescription: pick(raw, ['preview_frame_description']),
      staticPrompt: pick(raw, ['static_prompt']),
      motionPrompt: pick(raw, ['motion_prompt']),
      ttsText: pick(raw, ['tts_text']),
      backgroundAudio: pick(raw, ['background_audio', 'background_music']),
      timelineRoles: (valueOf(raw, ['timeline_roles']) as PageShot['timelineRoles']) ?? [],
      directorModes: parseDirectorModes(valueOf(raw, ['director_modes'])),
      proofStrategy: parseProofStrategy(valueOf(raw, ['proof_strategy'])),
      frameContract: parseFrameContract(valueOf(raw, ['frame_contract'])),
      isWearable: valueOf(raw, ['is_wearable']) === true,
      categoryGroup: (pick(raw, ['category_group']) || 'other') as PageShot['categoryGroup'],
      ...strategyFields((snake) => pick(raw, [snake])),
      globalAudioMaster: pick(raw, ['global_audio_master']),
      timeline: {
        start: textOf(tl, ['start']) || '0',
        end: textOf(tl, ['end']) || duration,
        duration: textOf(tl, ['duration']) || duration,
        transition: textOf(tl, ['transition']),
      },
      modelRouting: {
        shotClass: (textOf(routing, ['shot_class']) || 'A_simple') as PageShot['modelRouting']['shotClass'],
        reason: textOf(routing, ['reason']),
      },
      qualitySummary: pick(raw, ['quality_summary']),
      personaPolicy: valueOf(raw, ['persona_policy']) as PersonaPolicy | undefined,
      videoSetGroupId: manifest.groupId,
      videoSetFiles: files,
      previewLocalPath: ok('storyboardImage') || pick(raw, ['preview_local_path']) || undefined,
      previewRemoteUrl: pick(raw, ['preview_remote_url']) || undefined,
      videoLocalPath: ok('shotVideo') || pick(raw, ['video_local_path']) || undefined,
      videoRemoteUrl: pick(raw, ['video_remote_url']) || undefined,
      audioLocalPath: ok('shotAudio') || pick(raw, ['audio_local_path']) || undefined,
      mixedVideoLocalPath: ok('mixedVideo') || pick(raw, ['mixed_video_local_path']) || undefined,
    };
  });
  for (const s of shots) {
    if (s.videoLocalPath) s.status = 'video_done';
    else if (s.previewLocalPath) s.status = 'storyboard_done';
  }
  const stored = manifest.source?.modelName ?? '';
  const videoModel =
    stored && (!options.tableModelsOnly || isTableModel(stored)) ? options.modelIdOf(stored) : '';
  return {
    shots,
    mode: manifest.source?.mode || 'reference_image_video',
    ratio: manifest.source?.ratio || '16:9',
    resolution: manifest.source?.resolution || '720p',
    totalDuration: manifest.source?.totalDuration || '15',
    directionId: manifest.directionId || VIDEO_DIRECTIONS[0].id,
    videoModel,
  };
}

/** The saved narration and music of a set's direction, as full shop paths. */
export function restoredDirectionAudio(
  manifest: VideoSetManifest,
  massPath: (name: string) => string,
): Partial<PageDirection> {
  const a = manifest.audio;
  if (!a) return {};
  return {
    ...(a.globalAudioStatus === 'success' && a.globalAudioFileName
      ? { audioLocalPath: massPath(a.globalAudioFileName) }
      : {}),
    ...(a.globalMusicStatus === 'success' && a.globalMusicFileName
      ? { musicLocalPath: massPath(a.globalMusicFileName) }
      : {}),
  };
}

export { MASS_CATEGORY };
