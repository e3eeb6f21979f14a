// The texts of a shot's two requests (keyframe drawing and image-to-video), the unified audio text, the
// virtual shot of a direction generated in one go, and the role records of the images sent along.

import { contractOf } from './contracts';
import { rescaleTimeRanges } from './merging';
import { isObj, parseDuration } from './readers';
import type { StoryboardShot, VideoDirection } from './types';

/** The strategy texts of a shot that no answer filled in. */
export const NO_SHOT_STRATEGIES = {
  categoryStrategy: '',
  visualStyleStrategy: '',
  lightingStrategy: '',
  cameraStrategy: '',
  rhythmStrategy: '',
  audioStrategy: '',
  drawingModelStrategy: '',
  videoModelStrategy: '',
  timelineStrategy: '',
} satisfies Partial<StoryboardShot>;

const KEYFRAME_REFERENCE_NOTE =
  '参考图说明：第一张商品图是商品外观的唯一视觉真源；商品结构、颜色、材质、LOGO/文字、比例和关键部件必须与商品图完全一致，不得改换商品；商品图之后的参考图同样有效参与绘图——其中人物参考图决定人物形象（外貌/服饰/发型/姿态），道具/场景参考图决定道具与场景布置，全部作为视觉基准保持一致。';
const KEYFRAME_PRIORITY =
  '**【内容优先级铁律】**：内容维度：上传图片识别到的（商品/模特/场景/道具）> 视频里的同类内容；视频里的人物/商品/道具具体外观不进入新绘图的人物/商品/道具描述。表现维度：视频 DNA（运镜/构图/动态/节奏/光感/主题/风格）独立分轨用于迁移。上传图片无人时画面人物描述中性化。';
const KEYFRAME_DNA_HEAD =
  '**【参考 DNA 文本（VCA 输出的 referenceShotMapping 整段）】**以下文本是 VCA 阶段提取的参考 DNA，请作为事实基准嵌入到绘图描述中：';
const KEYFRAME_CONSISTENCY =
  '【商品一致性硬约束】以商品参考图为基准生成首帧：保持商品结构、颜色、材质、LOGO/文字、比例和关键部件一致；商品文字仅作印刷/包装/图案纹理保真，禁止新增、翻译、改写商品文字；禁止商品变形、比例失调、结构错乱、部件错位；禁止增加图片中不存在的商品、人物或无关道具。';

const VIDEO_REFERENCE_NOTE =
  '参考图说明：第一张图片是当前分镜关键帧/视频首帧；随后是商品参考图，作为商品结构、颜色、材质、LOGO/文字和细节的唯一视觉真源；商品图之后的所有参考图同样有效参与图生视频——其中人物参考图决定人物形象（外貌/服饰/发型/姿态），道具参考图决定道具形态，场景参考图决定场景布置与氛围，全部作为视觉基准保持一致，不得忽略或随意改写。';
const VIDEO_PRIORITY =
  '**【内容优先级铁律】**：内容维度：上传图片识别到的（商品/模特/场景/道具）> 视频里的同类内容；视频里的具体人物/商品/道具外观不进入新画面的人物/商品/道具描述。表现维度：视频 DNA（运镜/构图/动态/节奏/光感/主题/风格）独立分轨用于迁移。上传图片无人时画面人物描述中性化。';
const VIDEO_DNA_HEAD =
  '**【参考 DNA 文本（基于 VCA 输出的 referenceShotMapping 整段）】**以下文本是 LLM 在 VCA 阶段针对该镜头从参考视频和参考图中提取的表现 DNA，请把它们作为本镜画面描述的事实基准直接嵌入，不得重新发明或抽象化：';
const VIDEO_CONSISTENCY =
  '【商品一致性硬约束】当镜头拉远、景别扩大或商品由局部特写变为全景时，必须以第二张商品参考图中的商品整体轮廓、结构、比例为准恢复完整外观；全程保持商品结构、颜色、材质、LOGO/文字、比例和关键部件一致；禁止商品变形、比例失调、结构错乱、部件错位，禁止增加商品、人物或无关道具，禁止改写或翻译商品文字。';

export const CATEGORY_LINES = {
  wearable:
    '【品类必带要素·穿戴类】staticPrompt 第一段必须包含[穿着姿态][面料垂坠][合身褶皱]，商品穿在模特身上展示；motionPrompt 中段必须有 1 个面料反馈/穿着动作证据（如裙摆随步伐摆动、衣料随动作起伏），禁止商品脱离人体单独展示。',
  '3c': '【品类必带要素·3C数码】staticPrompt 第一段必须包含[商品完整结构][屏幕/接口/按键可见]；motionPrompt 中段必须有 1 个功能/操作证据（如点亮屏幕、按压反馈、连接动作）。',
  furniture:
    '【品类必带要素·家具】staticPrompt 第一段必须包含[商品空间比例][结构可辨]；motionPrompt 中段必须有 1 个使用/展开/收纳证据，体现空间尺度。',
  beauty:
    '【品类必带要素·美妆】staticPrompt 第一段必须包含[质地/色号可见]；motionPrompt 中段必须有 1 个涂抹/延展/光泽变化证据。',
  other:
    '【品类必带要素·通用】staticPrompt 第一段必须包含[商品放置][可见结构][操作动作]；motionPrompt 中段必须有 1 个功能/材质证据动作。',
};

// The lines of a reference mapping, in order; the two marked lines go only into the video prompt.
const DNA_LINES: [key: string, label: string, videoOnly: boolean][] = [
  ['referenceCharacterStyle', '参考图人物 DNA：', false],
  ['referenceSceneStyle', '参考图场景 DNA：', false],
  ['referencePropStyle', '参考图道具 DNA：', false],
  ['referenceLightingStyle', '参考图光影 DNA：', false],
  ['referenceColorTextureStyle', '参考图色彩质感 DNA：', false],
  ['referenceComposition', '参考图构图 DNA：', false],
  ['referenceCameraMotion', '参考图运镜 DNA：', true],
  ['personActionStyle', '参考视频人物动作风格：', true],
  ['keptElements', '保留元素：', false],
  ['rewrittenElements', '改写元素：', false],
  ['mappingLogic', '迁移逻辑：', false],
];

/** A text trimmed, or a list's trimmed non-empty entries joined by "、"; anything else is empty. */
export function textOrList(value: unknown): string {
  if (typeof value === 'string') return value.trim();
  if (typeof value === 'number') return String(value);
  if (Array.isArray(value)) {
    return value
      .map((v) => (typeof v === 'string' || typeof v === 'number' ? String(v).trim() : ''))
      .filter((v) => v !== '')
      .join('、');
  }
  return '';
}

function dnaLines(shot: Pick<StoryboardShot, 'referenceShotMapping'>, forVideo: boolean): string[] {
  const mapping = shot.referenceShotMapping;
  if (!isObj(mapping)) return [];
  return DNA_LINES.filter(([, , videoOnly]) => forVideo || !videoOnly).flatMap(([key, label]) => {
    const value = textOrList(mapping[key]);
    return value === '' ? [] : [label + value];
  });
}

const paragraphs = (parts: (string | null | undefined | false)[]) =>
  parts.filter((p): p is string => typeof p === 'string' && p.trim() !== '').join('\n\n');

/** The keyframe drawing prompt of a shot, or an empty text when its static prompt is blank. */
export function buildKeyframePrompt(shot: StoryboardShot): string {
  const staticPrompt = (shot.staticPrompt ?? '').trim();
  if (staticPrompt === '') return '';
  const dna = dnaLines(shot, false);
  const proof = (shot.proofStrategy?.visibleProof ?? '').trim();
  return paragraphs([
    KEYFRAME_REFERENCE_NOTE,
    KEYFRAME_PRIORITY,
    dna.length > 0 && `${KEYFRAME_DNA_HEAD}\n${dna.join('\n')}`,
    staticPrompt,
    proof !== '' && `本镜画面必须清楚呈现：${proof}。`,
    KEYFRAME_CONSISTENCY,
  ]);
}

function categoryLine(shot: StoryboardShot): string {
  if (shot.isWearable || shot.categoryGroup === 'wearable') return CATEGORY_LINES.wearable;
  if (shot.categoryGroup === '3c' || shot.categoryGroup === 'furniture' || shot.categoryGroup === 'beauty') {
    return CATEGORY_LINES[shot.categoryGroup];
  }
  return CATEGORY_LINES.other;
}

/** The image-to-video prompt of a shot; its time ranges end within the shot's duration. */
export function buildShotVideoPrompt(shot: StoryboardShot): string {
  const dna = dnaLines(shot, true);
  const staticPrompt = (shot.staticPrompt ?? '').trim();
  const tts = (shot.ttsText ?? '').trim();
  const audio = (shot.backgroundAudio ?? '').trim();
  return paragraphs([
    VIDEO_REFERENCE_NOTE,
    VIDEO_PRIORITY,
    dna.length > 0 && `${VIDEO_DNA_HEAD}\n${dna.join('\n')}`,
    categoryLine(shot),
    staticPrompt !== '' && `【商品外观基准】${staticPrompt}`,
    rescaleTimeRanges((shot.motionPrompt ?? '').trim(), parseDuration(shot.duration, 0)),
    VIDEO_CONSISTENCY,
    tts !== '' && `TTS语音：${tts}`,
    audio !== '' && `音效：${audio}`,
  ]);
}

/** The items of a direction's audio plan: the label of its line, the keys it may stand under (its own first). */
const AUDIO_ROWS: [label: string, keys: string[]][] = [
  ['统一TTS脚本', ['ttsFullScript', 'tts_full_script', 'script']],
  ['统一TTS音色/语气', ['ttsStyle', 'tts_style', 'voiceStyle', 'voice_style']],
  [
    '统一TTS响度/音量',
    ['ttsLoudness', 'tts_loudness', 'voiceLoudness', 'voice_loudness', 'ttsVolume', 'tts_volume'],
  ],
  [
    '统一语音表演强度',
    ['voiceConsistency', 'voice_consistency', 'performanceConsistency', 'performance_consistency'],
  ],
  ['统一背景音乐', ['backgroundMusic', 'background_music', 'bgmStyle', 'bgm_style']],
  ['BGM节奏', ['musicTempo', 'music_tempo', 'tempo']],
  [
    '统一混音比例',
    ['mixingRule', 'mixing_rule', 'volumeBalance', 'volume_balance', 'loudnessRule', 'loudness_rule'],
  ],
  ['BGM情绪', ['musicEmotion', 'music_emotion', 'emotion']],
  ['统一音效', ['soundEffects', 'sound_effects']],
  [
    '一致性规则',
    ['soundConsistencyRule', 'sound_consistency_rule', 'audioConsistencyRule', 'audio_consistency_rule'],
  ],
];

export const AUDIO_CONSISTENCY_SENTENCE =
  '所有分镜必须沿用同一说话人、同一音色、同一语速/情绪、同一语音响度、同一语气表演强度、同一BGM风格与人声/BGM混音比例；不得每个分镜随机换声、换曲风、重启一首新音乐，也不得出现某个分镜口播突然很大或很小。';

/** The first non-blank value of an audio-plan item, tried key by key. */
export function audioPlanValue(plan: unknown, keys: readonly string[]): string {
  if (!isObj(plan)) return '';
  for (const key of keys) {
    const value = textOrList(plan[key]);
    if (value !== '') return value;
  }
  return '';
}

/** Every item of an audio plan under its first key, blank where the plan has none. */
export function readAudioPlan(plan: unknown): Record<string, string> {
  return Object.fromEntries(AUDIO_ROWS.map(([, keys]) => [keys[0], audioPlanValue(plan, keys)]));
}

/** The unified audio text that every shot of a direction carries, or an empty text. */
export function buildAudioMasterText(plan: unknown): string {
  const lines = AUDIO_ROWS.flatMap(([label, keys]) => {
    const value = audioPlanValue(plan, keys);
    return value === '' ? [] : [`${label}：${value}`];
  });
  return lines.length === 0 ? '' : `${lines.join('\n')}\n${AUDIO_CONSISTENCY_SENTENCE}`;
}

/** The one virtual shot with which a whole direction is generated without a storyboard. */
export function buildDirectionQuickShot(
  direction: VideoDirection,
  clipDuration: string | number | null | undefined,
  modelKey: string,
): StoryboardShot {
  const n = Number(clipDuration);
  const s = Math.min(120, Math.max(4, Number.isFinite(n) && n > 0 ? n : 15));
  const contract = contractOf(direction);
  const beats = contract?.orderedBeats ?? [];
  const base = (direction.finalPrompt ?? '').trim();
  const scene = (direction.scenePlan ?? '').trim();
  const locks = direction.productLocks ?? [];
  const script = direction.globalTtsScript || direction.adCopy || '';
  // The direction's narration, style and music, under the keys the unified audio text reads.
  const audioMaster = buildAudioMasterText({
    ttsFullScript: script,
    ttsStyle: direction.globalTtsStyle,
    backgroundMusic: direction.globalMusicDesc || direction.backgroundAudio,
  });
  return {
    id: `direction-virtual-${direction.id}`,
    index: 1,
    title: direction.label,
    duration: String(s),
    shotType: 'direction_quick',
    shotTarget: '',
    modelHint: modelKey,
    selected: true,
    status: 'storyboard_done',
    previewFrameDescription: base,
    directionGoal: direction.finalPrompt ?? '',
    staticPrompt: [
      base,
      scene !== '' ? `【首帧场景】${scene}` : '',
      locks.length > 0 ? `【商品锁定】${locks.join('、')}` : '',
    ]
      .filter((l) => l !== '')
      .join('\n'),
    motionPrompt:
      beats.length > 0
        ? `按以下业务节点连续推进：按真实动作顺序连续完成：${beats.map((b) => b.label).join(' → ')}。每个节点都必须在对应动作、状态变化或商品证据出现时落实。`
        : `0~${s}秒：${direction.label}内容推进`,
    ttsText: script,
    backgroundAudio: direction.backgroundAudio ?? '',
    globalAudioMaster: audioMaster,
    timelineRoles: [...(contract?.requiredRoles ?? [])],
    directorModes: [],
    isWearable: false,
    categoryGroup: 'other',
    proofStrategy: {
      supportingModes: [],
      purchaseQuestion: contract?.primaryQuestion || direction.goal || '',
      visibleProof: (contract?.requiredEvidence ?? []).join('、'),
      unsupportedClaims: [],
    },
    ...NO_SHOT_STRATEGIES,
    timeline: { start: '0s', end: `${s}s`, duration: `${s}s`, transition: '' },
    modelRouting: { shotClass: 'C_complex_scene', reason: '方向级快速生成' },
    qualitySummary: '',
  };
}

export interface ReferenceRole {
  url: string;
  type: 'keyframe' | 'product' | 'style';
  weight: number;
  index?: number;
}

/** Role records of a keyframe drawing's images: products weigh 1, styles 0.7, numbered on from 0. */
export function buildKeyframeReferenceRoles(
  productUrls: readonly string[],
  styleUrls: readonly string[],
): ReferenceRole[] {
  const products = productUrls.filter((u) => typeof u === 'string' && u.trim() !== '');
  const styles = styleUrls.filter((u) => typeof u === 'string' && u.trim() !== '');
  if (products.length === 0) throw new Error('关键帧绘图至少需要一张商品图');
  return [
    ...products.map((url, i): ReferenceRole => ({ url, type: 'product', weight: 1, index: i })),
    ...styles.map((url, i): ReferenceRole => ({
      url,
      type: 'style',
      weight: 0.7,
      index: products.length + i,
    })),
  ];
}

/** Role records of a video task's images: the keyframe first, then those of a keyframe drawing. */
export function buildVideoReferenceRoles(
  keyframeUrl: string | null | undefined,
  productUrls: readonly string[],
  styleUrls: readonly string[],
): ReferenceRole[] {
  if (!keyframeUrl || keyframeUrl.trim() === '') throw new Error('视频任务缺少关键帧首图');
  return [
    { url: keyframeUrl, type: 'keyframe', weight: 1 },
    ...buildKeyframeReferenceRoles(productUrls, styleUrls),
  ];
}
