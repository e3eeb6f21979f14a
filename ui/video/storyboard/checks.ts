// Checks of a parsed storyboard against the direction's business contract, the person policy that follows
// from the product photos, and each shot's frame contract. They only report issues; shots stay as they are.

import { contractOf } from './contracts';
import { parseDuration } from './readers';
import type { ContractBeat, PersonaPolicy, StoryboardIssue, StoryboardShot, VideoDirection } from './types';

const words = (list: string) => new RegExp(list.split('、').join('|'));

const PERSON_WORDS = words(
  '人物、模特、女性、男性、女孩、男孩、青年、中年、老人、儿童、仕女、使用者、体验者',
);
const NO_PERSON_WORDS = words('无人物、无模特、不出现人物、不出现模特、纯商品展示、不引入人物');
const INTERACTION_WORDS = words(
  '落座、坐下、坐入、穿戴、穿着、手持、握持、操作、使用、试用、展示、倚靠、靠坐、触摸、抚摸、体验',
);
const PERSON_DETAIL_GROUPS = [
  words('发型、盘发、发髻、高髻、长发、短发、妆容、花钿、发饰、步摇、眉妆、唇妆'),
  words('服装、服饰、上衣、外披、纱衣、内裙、襦裙、礼服、裙装、裤装、刺绣、衣缘、披帛'),
  words('站立、落座、坐姿、姿态、转身、倚靠、靠坐、肩部、手势、目光、表情'),
];
const AVOID_CONFLICT =
  /(?:不出现|不使用|不用|避免使用|避免引入|禁止|不引入)[^；;，,。\n]{0,32}(?:人物|模特|形象|落座)/;

export const EVIDENCE_LABEL_PATTERN = words(
  '证据、反馈、结果、细节、受益、原因、揭晓、状态变化、响应、材质、工艺、结构、包装、纹理、光泽、真实用途、使用结果',
);
export const ACTION_LABEL_PATTERN = words(
  '使用、操作、拆、试穿、穿戴、试坐、入座、吃、喝、玩、打开、关闭、安装、连接、演示、启动、播放、记录、穿上、脱下、打包',
);

const split = (list: string) => list.split('、');

/** Evidence and action words per direction, for a contract without ordered beats. */
export const DIRECTION_EVIDENCE_WORDS: Record<string, { evidence: string[]; actions: string[] }> = {
  ugc_seed: {
    evidence: split('感受、反馈、满足、分享、推荐、真实使用'),
    actions: split('使用、拿起、穿戴、操作、体验、分享'),
  },
  product_demo: {
    evidence: split('反馈、结果、状态变化、响应、开合、连接、屏幕'),
    actions: split('操作、按、打开、关闭、调节、连接、演示'),
  },
  tvc_ad: {
    evidence: split('材质、工艺、结构、包装、纹理、光泽、真实用途、细节'),
    actions: split('亮相、揭示、展示、使用、扫过、聚焦、定格'),
  },
  unboxing: {
    evidence: split('包装、配件、揭晓、细节、商品本体'),
    actions: split('拆、打开、取出、拿取、揭晓、上手、体验'),
  },
  drama_sell: {
    evidence: split('解决、结果、改善、问题消失、反馈'),
    actions: split('触发、使用、解决、拿起、操作、转折'),
  },
  product_talk: {
    evidence: split('卖点、细节、功能、结构、材质、证据、演示'),
    actions: split('讲解、切到、展示、演示、特写、说明'),
  },
  pain_solution: {
    evidence: split('痛点、困扰、后果、解决、改善、受益、对比'),
    actions: split('遇到、呈现、使用、解决、消除、改善'),
  },
  reaction_show: {
    evidence: split('反应原因、细节、效果、结果、体验'),
    actions: split('使用、接触、拿起、体验、反应、展示'),
  },
};

/** The brief's person (or null) and the avoid items that do not forbid showing that person. */
export function buildPersonaPolicy(
  persona: Record<string, unknown> | null | undefined,
  avoidItems: readonly string[],
): { policy: PersonaPolicy; avoidFromOtherDirections: string[]; conflicts: string[] } {
  const has = (key: string) => {
    const v = persona?.[key];
    return Array.isArray(v) ? v.length > 0 : typeof v === 'string' && v.trim() !== '';
  };
  const policy: PersonaPolicy = {
    storyboardRequirement: persona ? 'required' : 'optional',
    identityUsage: persona ? 'exact' : 'forbidden',
    styleTransferAllowed: !!persona && ['styling', 'clothing', 'vibe', 'pose', 'transferable'].some(has),
    commercialUseRisks: [],
  };
  if (!persona) return { policy, avoidFromOtherDirections: [...avoidItems], conflicts: [] };
  const conflicts = avoidItems.filter((item) => AVOID_CONFLICT.test(item));
  return {
    policy,
    avoidFromOtherDirections: avoidItems.filter((item) => !AVOID_CONFLICT.test(item)),
    conflicts,
  };
}

/** Issues of shots that do not show the person (and the person using the product) that the brief found. */
export function checkPersonaPolicy(
  policy: PersonaPolicy | null | undefined,
  shots: readonly StoryboardShot[],
): StoryboardIssue[] {
  if (!policy || policy.storyboardRequirement !== 'required') return [];
  const personShots = shots.filter((s) => {
    const text = `${s.staticPrompt ?? ''}\n${s.motionPrompt ?? ''}`;
    return (
      PERSON_WORDS.test(text) && (!NO_PERSON_WORDS.test(text) || PERSON_WORDS.test(s.motionPrompt ?? ''))
    );
  });
  const interactionShots = personShots.filter((s) => INTERACTION_WORDS.test(s.motionPrompt ?? ''));
  const issues: StoryboardIssue[] = [];
  if (personShots.length === 0) {
    issues.push({
      code: 'required_persona_missing',
      message: '分析已确认人物且策略要求出镜，但所有 static_prompt 都缺少完整人物形象。',
    });
  } else if (
    !personShots.some((s) => {
      const text = `${s.staticPrompt ?? ''}\n${s.motionPrompt ?? ''}`;
      return PERSON_DETAIL_GROUPS.filter((g) => g.test(text)).length >= 2;
    })
  ) {
    issues.push({
      code: 'required_persona_details_missing',
      message: 'static_prompt 虽提到人物，但缺少可执行的发型/妆容、服装、姿态细节，不能作为完整模特形象。',
    });
  }
  if (interactionShots.length === 0) {
    issues.push({
      code: 'required_interaction_missing',
      message: '分析已确认人物且策略要求体验商品，但所有 motion_prompt 都缺少具体体验动作。',
    });
  }
  return issues;
}

const sameState = (a: string, b: string) =>
  a.replace(/\s+/g, ' ').trim().toLowerCase() === b.replace(/\s+/g, ' ').trim().toLowerCase();

/** Issues of frame contracts that do not describe one continuous timeline from keyframe to last frame. */
export function validateFrameContracts(shots: readonly StoryboardShot[]): StoryboardIssue[] {
  const issues: StoryboardIssue[] = [];
  const sorted = [...shots].sort((a, b) => a.index - b.index);
  for (const shot of sorted) {
    const t = shot.title;
    const d = shot.duration;
    const add = (code: string, message: string) => issues.push({ code, message, shotId: shot.id });
    const fc = shot.frameContract;
    if (!fc) {
      add('missing_frame_contract', `分镜「${t}」缺少首帧到末帧连续性契约，请重新生成或优化该镜。`);
      continue;
    }
    const s = parseDuration(d, 0);
    const beats = fc.beats ?? [];
    const invalid = beats.some(
      (b) =>
        !Number.isFinite(b.startSecond) ||
        !Number.isFinite(b.endSecond) ||
        !(b.startSecond < b.endSecond) ||
        b.startSecond < 0 ||
        b.endSecond > s,
    );
    if (beats.length === 0 || invalid) {
      add('invalid_beat_timing', `分镜「${t}」的动态节拍时间轴无效或超出 ${d}s 时长。`);
      continue;
    }
    const gap =
      beats[0].startSecond !== 0 ||
      beats[beats.length - 1].endSecond !== s ||
      beats.some((b, i) => i > 0 && b.startSecond !== beats[i - 1].endSecond);
    if (gap)
      add('beat_timing_gap', `分镜「${t}」的动态节拍必须从 0 秒连续覆盖到 ${d}s，不能留出未定义的时间段。`);
    if (!sameState(beats[0].fromState, fc.startState)) {
      add('first_beat_not_keyframe_state', `分镜「${t}」第 0 秒动态状态没有从关键帧首帧开始。`);
    }
    beats.forEach((b, i) => {
      if (i === 0 || sameState(b.fromState, beats[i - 1].toState) || b.cutReason.trim() !== '') return;
      add(
        'beat_state_gap',
        `分镜「${t}」第 ${i + 1} 段状态跳变却未说明切镜动机；请承接前一状态，或填写动作/视线/声音/构图/信息揭示的 cut_reason。`,
      );
    });
    if (!sameState(beats[beats.length - 1].toState, fc.endState)) {
      add('end_state_mismatch', `分镜「${t}」末段状态与声明的末帧状态不一致。`);
    }
  }
  return issues;
}

/** Fails with every frame-contract message joined by "；" when any shot's frame contract fails. */
export function assertFrameContracts(shots: readonly StoryboardShot[]): void {
  const issues = validateFrameContracts(shots);
  if (issues.length > 0) throw new Error(issues.map((i) => i.message).join('；'));
}

const UNRESOLVED = Number.MAX_SAFE_INTEGER;
const SOURCE_ORDER = { static: 0, motion: 1, tts: 2, audio: 3 } as const;
const ALL_SOURCES = ['motion', 'tts', 'audio', 'static'] as const;
const PROOF_SPLIT = /[，,、；;。和及与]/;

/** Issues of a direction's shots against its business contract, in the order of the contract's rules. */
export function validateDirectionContract(
  direction: VideoDirection | null | undefined,
  shots: readonly StoryboardShot[],
  source = 'contract',
): StoryboardIssue[] {
  const contract = contractOf(direction);
  if (!direction || !contract || shots.length === 0) return [];
  const issues: StoryboardIssue[] = [];
  const add = (code: string, message: string) =>
    issues.push({
      code,
      message,
      directionId: direction.id,
      directionLabel: direction.label,
      shotId: '',
      source,
    });
  const joined = (pick: (s: StoryboardShot) => string | undefined) =>
    shots.map((s) => pick(s) ?? '').join(' ');
  const texts = {
    static: joined((s) => s.staticPrompt),
    motion: joined((s) => s.motionPrompt),
    tts: joined((s) => s.ttsText),
    audio: joined((s) => s.backgroundAudio),
  };
  const all = [texts.static, texts.motion, texts.tts, texts.audio].join(' ');

  for (const role of contract.requiredRoles) {
    if (!shots.some((s) => (s.timelineRoles ?? []).includes(role))) {
      add('DIRECTION_ROLE_MISSING', `缺少「${role}」业务阶段，已保留现有分镜，可继续生成。`);
    }
  }

  const evidence = direction.semanticEvidence ?? [];
  const keys = new Map<string, number>();
  const keyOf = (beat: ContractBeat): number | undefined => {
    const entry = [...evidence].reverse().find((e) => e.beatId === beat.id);
    if (entry) {
      if (entry.status === 'missing') {
        add('DIRECTION_BEAT_MISSING', `业务节点「${beat.label}」语义证据声明为 missing，请补全后再生成。`);
        return undefined;
      }
      if (entry.evidence.trim() === '') {
        add(
          'DIRECTION_SEMANTIC_EVIDENCE_EMPTY',
          `业务节点「${beat.label}」缺少具体证据描述，请补充 evidence 后再生成。`,
        );
        return undefined;
      }
      if (entry.status === 'partial' || entry.status === 'ambiguous') {
        add(
          'DIRECTION_SEMANTIC_EVIDENCE_PARTIAL',
          `业务节点「${beat.label}」语义证据为 ${entry.status}，建议人工确认是否成立。`,
        );
      }
      const first = /\d+/.exec(entry.timeRange);
      return first ? Number(first[0]) : UNRESOLVED - 1;
    }
    const sources = beat.allowedSources.length > 0 ? beat.allowedSources : ALL_SOURCES;
    for (const src of sources) {
      const text = texts[src];
      const positions = beat.keywords.map((k) => text.indexOf(k)).filter((p) => p >= 0);
      if (positions.length > 0) return SOURCE_ORDER[src] + Math.min(...positions) / 1_000_000;
    }
    return undefined;
  };
  for (const beat of contract.orderedBeats) {
    const key = keyOf(beat);
    if (key !== undefined) keys.set(beat.id, key);
  }
  for (const beat of contract.orderedBeats) {
    if (beat.required && !keys.has(beat.id)) {
      add(
        'DIRECTION_BEAT_MISSING',
        `缺少业务节点「${beat.label}」的可执行文本，已保留现有分镜，可继续生成。`,
      );
    }
  }
  let previous = -Infinity;
  for (const beat of contract.orderedBeats) {
    const key = keys.get(beat.id);
    if (key === undefined) continue;
    if (key < previous)
      add('DIRECTION_BEAT_ORDER_INVALID', `业务节点「${beat.label}」未按方向要求顺序出现，已保留现有分镜。`);
    previous = key;
  }
  for (const beat of contract.orderedBeats) {
    const key = keys.get(beat.id);
    if (key === undefined) continue;
    for (const dep of beat.dependsOn) {
      const depKey = keys.get(dep);
      if (depKey === undefined) {
        add(
          'DIRECTION_BEAT_DEPENDENCY_MISSING',
          `业务节点「${beat.label}」依赖「${dep}」但该节点未成立，链路未闭合。`,
        );
      } else if (depKey > key) {
        add(
          'DIRECTION_BEAT_DEPENDENCY_MISSING',
          `业务节点「${beat.label}」出现在依赖「${dep}」之前，因果顺序异常。`,
        );
      }
    }
  }

  const beatsOf = contract.orderedBeats;
  const allResolved = beatsOf.length > 0 && beatsOf.every((b) => keys.has(b.id));
  const resolvedLabels = beatsOf.filter((b) => keys.has(b.id)).map((b) => b.label);
  const words = DIRECTION_EVIDENCE_WORDS[direction.id];
  const proofs = shots
    .map((s) => (s.proofStrategy?.visibleProof ?? '').trim())
    .filter((p) => p !== '')
    .join(' ');
  const proofParts = proofs
    .split(PROOF_SPLIT)
    .map((p) => p.trim())
    .filter((p) => p.length >= 2);
  for (const phrase of contract.requiredEvidence) {
    let found =
      evidence.some((e) => e.status === 'satisfied' && e.evidence.includes(phrase)) ||
      all.includes(phrase) ||
      allResolved ||
      resolvedLabels.some((l) => EVIDENCE_LABEL_PATTERN.test(l)) ||
      (beatsOf.length === 0 && !!words && words.evidence.some((w) => all.includes(w)));
    if (proofs !== '' && !allResolved && !proofParts.some((p) => all.includes(p))) found = false;
    if (!found)
      add(
        'DIRECTION_EVIDENCE_UNCLEAR',
        `未在可执行提示词中明确找到「${phrase}」的可见证据，已保留现有分镜，请在提交前确认。`,
      );
  }
  for (const phrase of contract.requiredActions) {
    const found =
      evidence.some((e) => e.status !== 'missing' && e.evidence.includes(phrase)) ||
      all.includes(phrase) ||
      allResolved ||
      resolvedLabels.some((l) => ACTION_LABEL_PATTERN.test(l)) ||
      (beatsOf.length === 0 && !!words && words.actions.some((w) => all.includes(w)));
    if (!found)
      add('DIRECTION_ACTION_UNCLEAR', `未在可执行提示词中明确找到「${phrase}」动作，已保留现有分镜。`);
  }
  for (const pattern of contract.forbiddenPatterns) {
    if (all.includes(pattern))
      add('DIRECTION_FORBIDDEN_PATTERN', `检测到方向风险「${pattern}」，已保留现有分镜并显示警示。`);
  }
  if (direction.id === 'tvc_ad') {
    const tvc = direction.tvcCreativeContract;
    const proposition = (tvc?.brandProposition ?? '').trim();
    if (!tvc || proposition === '') {
      add(
        'TVC_BRAND_PROPOSITION_MISSING',
        'TVC 缺少品牌命题，请先在方向配置中填写 tvcCreativeContract.brandProposition。',
      );
    } else if (all.trim() !== '' && !all.includes(proposition)) {
      add(
        'TVC_BRAND_PROPOSITION_NOT_CONSUMED',
        'TVC 品牌命题未在分镜文本中被引用，请让 brandPayoffBeat 显式回扣该命题。',
      );
    }
    if (tvc && tvc.ctaPolicy === 'none' && (tvc.noCtaReason ?? '').trim() === '') {
      add('TVC_NO_CTA_REASON_MISSING', 'TVC 选择了无 CTA，请补充 noCtaReason 解释为什么不放 CTA。');
    }
  }
  if (all.trim() === '')
    add('DIRECTION_PROMPT_EMPTY', '该方向没有可消费的静态/动态提示词，分镜已保留但视频提交前需要补充。');
  return issues;
}
