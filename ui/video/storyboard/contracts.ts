// What the storyboard model is asked: each direction's business contract, and the prompts of the
// creative brief, the storyboard and the merged analysis that holds both.

import { DIRECTOR_SETTINGS, type ProductDirectorSettings } from './modelCapabilities';
import type { BeatSource, ContractBeat, StoryboardContract, TimelineRole, VideoDirection } from './types';

type BeatRow = [
  id: string,
  label: string,
  keywords: string,
  sources: string,
  purpose: string,
  criteria: string,
];

function beats(rows: BeatRow[]): ContractBeat[] {
  return rows.map(([id, label, keywords, sources, purpose, semanticCriteria], i) => ({
    id,
    label,
    keywords: keywords.split('、'),
    required: true,
    purpose,
    semanticCriteria,
    allowedSources: sources.split(',') as BeatSource[],
    dependsOn: i === 0 ? [] : [rows[i - 1][0]],
  }));
}

function contract(
  primaryQuestion: string,
  requiredRoles: TimelineRole[],
  requiredEvidence: string[],
  requiredActions: string[],
  [openingRule, endingRule, audioRule]: [string, string, string],
  forbiddenPatterns: string[],
  orderedBeats: BeatRow[],
): StoryboardContract {
  return {
    primaryQuestion,
    requiredRoles,
    requiredEvidence,
    requiredActions,
    openingRule,
    endingRule,
    audioRule,
    forbiddenPatterns,
    orderedBeats: beats(orderedBeats),
  };
}

export const STORYBOARD_CONTRACTS: Record<string, StoryboardContract> = {
  ugc_seed: contract(
    '普通用户使用后是否真实愿意分享',
    ['experience'],
    ['真实使用反馈'],
    ['自然使用商品'],
    ['从真实生活瞬间进入，不用硬广棚拍开场', '以真实满足或分享收束', '口语自然，环境音或轻BGM不压人声'],
    ['广告腔', '过度棚拍', '无人物纯商品长空镜'],
    [
      [
        'life_context',
        '真实生活场景',
        '生活、家中、办公室、通勤、日常、咖啡店',
        'static,motion',
        '建立生活化场景',
        '首帧或前3秒能看到具体生活化场景和人物/日常状态，不是棚拍广告',
      ],
      [
        'natural_appearance',
        '商品自然出现',
        '出现、拿起、摆在、放在、看到',
        'static,motion',
        '商品在生活场景里被自然带入',
        '商品从场景中自然出现或被人物自然拿取，不是广告摆放',
      ],
      [
        'real_use',
        '真实使用',
        '使用、操作、体验、穿戴、拿起',
        'motion',
        '用户真实使用商品',
        '人物对商品有真实使用动作，不是单纯展示',
      ],
      [
        'feedback',
        '真实反馈',
        '感受、反馈、满意、满足、好用',
        'motion,tts',
        '给出真实使用反馈',
        '包含口播、字幕或人物反应表达真实使用感受，不是硬广口号',
      ],
      [
        'sharing',
        '分享收束',
        '分享、推荐、安利',
        'motion,tts',
        '以分享或满足自然收束',
        '结尾出现分享、推荐或满足表达，不是促销号令',
      ],
    ],
  ),
  product_demo: contract(
    '商品如何操作并产生什么真实反馈',
    ['establish', 'experience', 'proof'],
    ['可见操作反馈'],
    ['操作商品', '展示操作前后状态'],
    ['先交代商品与操作场景或操作前状态', '以完整结果和商品状态收束', '操作音清晰，提示音不能掩盖关键动作'],
    ['虚构功能', '手部遮挡关键结构', '只有外观展示'],
    [
      [
        'before',
        '操作前状态',
        '操作前、使用前、初始状态、未操作、准备',
        'static,motion',
        '交代操作前的商品状态',
        '首帧能看清商品未操作时的完整状态',
      ],
      [
        'operation',
        '操作商品',
        '操作、按、打开、关闭、调节、连接、演示',
        'motion',
        '演示真实操作',
        '手部对商品执行参考图支持的真实操作动作',
      ],
      [
        'feedback',
        '可见操作反馈',
        '反馈、响应、点亮、开合、状态变化、屏幕',
        'motion,audio',
        '呈现操作带来的反馈',
        '操作后出现可见的状态变化或提示反馈',
      ],
      [
        'result',
        '使用结果',
        '结果、完成、效果、可用、恢复',
        'motion,tts',
        '展示使用后的结果',
        '结尾能看到操作完成后的商品状态或效果',
      ],
    ],
  ),
  tvc_ad: contract(
    '品牌为何值得被记住并产生购买兴趣',
    ['establish', 'proof', 'payoff'],
    ['材质/工艺/结构/包装/真实用途中的至少一项商品证据'],
    ['商品清晰亮相', '用光影或动作揭示商品证据'],
    [
      '可用意象建立氛围，但必须为商品亮相服务',
      '品牌感或情绪感收束，不能用氛围替代商品',
      '音频有克制的品牌节奏，旁白/BGM/音效有明确层次',
    ],
    ['只写高级电影感', '暗调导致商品不可读', '无商品证据的空镜堆叠'],
    [
      [
        'brand_theme',
        '品牌命题或氛围建立',
        '品牌、命题、理念、氛围、主题',
        'motion,tts',
        '建立品牌命题',
        '开场用意象或旁白点出一个具体的品牌命题',
      ],
      [
        'product_reveal',
        '商品清晰亮相',
        '亮相、商品出现、清晰展示、揭晓、完整呈现',
        'motion',
        '让商品清晰亮相',
        '商品完整、明亮、可辨认地出现在画面中心',
      ],
      [
        'product_proof',
        '商品证据',
        '材质、工艺、结构、包装、纹理、光泽、用途、细节',
        'motion',
        '揭示商品证据',
        '光影或动作揭示材质、工艺、结构等至少一项可见证据',
      ],
      [
        'brand_payoff',
        '品牌收束',
        '品牌收束、品牌定格、品牌记忆、品牌感、情绪收束',
        'motion,audio',
        '以品牌感收束',
        '结尾画面定格并回扣品牌命题',
      ],
    ],
  ),
  unboxing: contract(
    '开箱揭晓是否产生期待和购买冲动',
    ['hook', 'experience', 'payoff'],
    ['包装/配件/商品首次亮相细节'],
    ['拆开包装', '首次拿取或体验商品'],
    ['必须从未拆包装或完整包裹开始', '以首次体验后的满意展示收束', '拆箱动作音和揭晓停顿要清晰'],
    ['开场直接出现已拆商品', '跳过开箱', '包装文字凭空改写'],
    [
      [
        'sealed',
        '未拆包装',
        '未拆、完整包裹、封口、密封、包装完整',
        'static',
        '从未拆包装开始',
        '首帧是完整未拆的包裹或包装',
      ],
      [
        'unbox',
        '拆箱动作',
        '拆、打开包装、划开、揭开、开箱',
        'motion',
        '呈现拆箱过程',
        '双手真实地划开封口或打开盒盖',
      ],
      [
        'reveal',
        '商品揭晓',
        '揭晓、首次露出、初见、取出商品',
        'motion',
        '商品首次亮相',
        '商品从包装中首次露出或被取出，细节清晰',
      ],
      [
        'first_use',
        '首次体验',
        '首次拿取、上手、首用、第一次使用、体验',
        'motion',
        '上手首次体验',
        '人物对商品执行品类典型使用动作（家具：落座；服装：穿/戴；工具：操作）',
      ],
    ],
  ),
  drama_sell: contract(
    '商品如何成为剧情问题的解决方案',
    ['hook', 'experience', 'proof', 'payoff'],
    ['解决过程和结果变化'],
    ['触发需求', '使用商品解决问题'],
    [
      '前三秒必须有具体冲突、悬念或意外',
      '以问题解决后的情绪或自然行动引导收束',
      '台词、动作音和情绪配乐服务剧情转折',
    ],
    ['商品无因果插入', '无冲突纯展示', '夸大功能'],
    [
      [
        'conflict',
        '冲突或悬念',
        '冲突、悬念、意外、麻烦、困扰',
        'motion,tts',
        '开场制造冲突',
        '前三秒出现具体的冲突、悬念或意外',
      ],
      [
        'trigger',
        '需求触发',
        '触发、需要、想要、发现问题、求助',
        'motion,tts',
        '由剧情触发需求',
        '人物因剧情产生明确的使用需求',
      ],
      [
        'product_entry',
        '商品出场',
        '商品出场、拿起商品、出现商品、取出',
        'motion',
        '商品作为转折出场',
        '商品因需求被拿出或出现，有因果关系',
      ],
      [
        'solve',
        '使用解决',
        '使用、操作、解决、改善、处理',
        'motion',
        '使用商品解决问题',
        '人物使用商品并让问题得到解决',
      ],
      [
        'outcome',
        '结果或行动',
        '结果、解决后、轻松、行动引导、下单',
        'motion,tts',
        '呈现结果或行动引导',
        '结尾呈现解决后的状态或自然的行动引导',
      ],
    ],
  ),
  product_talk: contract(
    '每个核心卖点是否都被画面证明',
    ['hook', 'proof', 'payoff'],
    ['与口播卖点一一对应的画面证据'],
    ['按卖点切换商品细节或演示'],
    ['直接提出一个明确卖点或购买理由', '总结购买理由并给出行动引导', '人声清晰靠前，BGM铺底不压口播'],
    ['口播与画面错位', '连续空泛口号', '画面抢过人声'],
    [
      [
        'hook',
        '卖点钩子',
        '卖点、购买理由、你是否、为什么买、福利',
        'motion,tts',
        '开场抛出卖点',
        '开场直接说出一个明确卖点或购买理由',
      ],
      ['talk', '卖点讲解', '讲解、说明、介绍、口播、核心卖点', 'tts', '口播讲解卖点', '口播逐条说明核心卖点'],
      [
        'proof',
        '画面证据',
        '画面证据、细节、功能、结构、材质、演示',
        'motion',
        '用画面证明卖点',
        '每个卖点都有对应的商品细节或演示画面',
      ],
      [
        'cta',
        '购买理由或行动引导',
        '购买、下单、点击、加购、行动引导、推荐',
        'motion,tts',
        '总结并引导行动',
        '结尾总结购买理由并给出行动引导',
      ],
    ],
  ),
  pain_solution: contract(
    '商品是否真实解决用户正在经历的问题',
    ['hook', 'experience', 'proof', 'payoff'],
    ['痛点与受益状态的可见对比'],
    ['呈现痛点', '执行解决动作'],
    ['先让用户看见具体痛点和后果', '以可信的受益状态收束', '痛点与解决段有可感知但不过度的节奏/音色变化'],
    ['无痛点直接卖货', '绝对效果承诺', '解决过程不可执行'],
    [
      [
        'pain',
        '具体痛点',
        '痛点、困扰、麻烦、问题、不便',
        'motion,tts',
        '呈现具体痛点',
        '画面或口播呈现一个具体可感的痛点',
      ],
      [
        'consequence',
        '痛点后果',
        '后果、浪费、影响、挫败、难受',
        'motion,tts',
        '放大痛点后果',
        '痛点带来的后果被具象化呈现',
      ],
      [
        'entry',
        '商品介入',
        '商品出现、商品介入、拿起商品、解决方案',
        'motion',
        '商品作为解决方案介入',
        '商品在痛点之后出现并被拿起',
      ],
      [
        'solve',
        '解决动作',
        '使用、操作、解决、改善、消除',
        'motion',
        '执行解决动作',
        '人物用商品执行可操作的解决动作',
      ],
      [
        'benefit',
        '受益状态',
        '受益、轻松、改善后、对比、恢复、方便',
        'motion',
        '呈现受益状态',
        '解决后的轻松状态与痛点形成可见对比',
      ],
    ],
  ),
  reaction_show: contract(
    '人物反应是否由商品体验真实引发',
    ['experience', 'proof', 'payoff'],
    ['引发反应的商品细节或结果'],
    ['接触或使用商品', '反应后展示原因证据'],
    ['先建立期待或使用前状态', '以可信分享或满足收束', '反应音效适度，不能用音效伪造体验'],
    ['只有夸张表情', '反应与商品无关', '无人物却标记反应展示'],
    [
      [
        'expectation',
        '期待或使用前状态',
        '期待、使用前、准备、好奇、等待',
        'static,motion,tts',
        '建立期待',
        '人物在使用前表现出期待或好奇',
      ],
      [
        'use',
        '使用或接触商品',
        '使用、接触、拿起、体验、试用',
        'motion',
        '接触或使用商品',
        '人物真实接触或使用商品',
      ],
      [
        'reaction',
        '人物反应',
        '反应、惊喜、满意、惊讶、点头',
        'motion',
        '呈现真实反应',
        '使用后出现由体验引发的真实表情或动作反应',
      ],
      [
        'reason',
        '反应原因证据',
        '反应原因、细节、效果、结果、证据',
        'motion',
        '展示反应原因',
        '反应之后展示引发反应的商品细节或效果',
      ],
      [
        'sharing',
        '分享或满足收束',
        '分享、推荐、满足、安利',
        'motion,tts',
        '以分享或满足收束',
        '结尾出现对镜头或对他人的分享、满足表达',
      ],
    ],
  ),
};

/** The contract of a direction: its own, else the table's entry for its id. */
export function contractOf(direction: Pick<VideoDirection, 'id' | 'storyboardContract'> | null | undefined) {
  if (!direction) return undefined;
  return (
    direction.storyboardContract ??
    (Object.hasOwn(STORYBOARD_CONTRACTS, direction.id) ? STORYBOARD_CONTRACTS[direction.id] : undefined)
  );
}

/** The target total duration of a prompt: the number, 15 when it is not a positive one, kept within 4–120. */
export function targetTotalSeconds(total: string | number | null | undefined): number {
  const n = Number(total);
  const seconds = Number.isFinite(n) && n > 0 ? n : 15;
  return Math.min(120, Math.max(4, seconds));
}

export const DIRECTOR_SETTINGS_FIXED_LINE = '- 商品保护强度：严格（固定，不由用户调整）';

/** The director settings as the storyboard prompt states them, one "- " line per setting. */
export function describeDirectorSettings(settings?: Partial<ProductDirectorSettings> | null): string {
  const lines = DIRECTOR_SETTINGS.map((row) => {
    const value = settings?.[row.key] ?? 'auto';
    const label = row.options.find((o) => o.value === value)?.label ?? value;
    return `- ${row.label}：${label}`;
  });
  return [...lines, DIRECTOR_SETTINGS_FIXED_LINE].join('\n');
}

export const SHOT_COUNT_GUIDANCE =
  '仅作内容容量参考，绝不是固定镜头数；30秒内优先1-3张关键帧，用 motion_prompt 时间轴完成连续表演和变化，只有必须新关键帧才拆分。';

/** The chosen directions as the JSON array of direction specs (indented by two blanks). */
export function buildDirectionSpecJson(directions: readonly VideoDirection[]): string {
  const specs = directions.map((d) => ({
    direction_id: d.id ?? '',
    direction_label: d.label ?? '',
    model_hint: d.modelHint ?? '',
    goal: d.goal || d.finalPrompt || '',
    audience: d.audience ?? '',
    narrative_arc: d.narrativeArc ?? [],
    shot_count_guidance: SHOT_COUNT_GUIDANCE,
    static_frame_rules: d.staticFrameRules ?? [],
    motion_rules: d.motionRules ?? [],
    camera_plan: d.cameraPlan ?? '',
    motion_plan: d.motionPlan ?? '',
    lighting_plan: d.lightingPlan ?? '',
    rhythm_plan: d.rhythmPlan ?? '',
    tempo_plan: d.tempoPlan ?? null,
    scene_plan: d.scenePlan ?? '',
    story_plan: d.storyPlan ?? '',
    value_arc: {
      value_hook: d.valueHook ?? '',
      value_proof: d.valueProof ?? '',
      experience_payoff: d.experiencePayoff ?? '',
      sharing_payoff: d.sharingPayoff ?? '',
    },
    product_locks: d.productLocks ?? [],
    avoid_rules: d.avoidRules ?? [],
    quality_bar: d.qualityBar ?? [],
    model_routing_preference: d.modelRoutingPreference ?? [],
    storyboard_contract: contractOf(d) ?? null,
    tvc_creative_contract: d.tvcCreativeContract ?? null,
    base_prompt: d.finalPrompt ?? '',
  }));
  return JSON.stringify(specs, null, 2);
}

export const USER_HINT_HEADING =
  '【用户预填商品事实(用户在前端填写的补充信息,作为商品事实种子,LLM 必须与图片识别结果整合,无冲突时直接采纳,有冲突时优先图片可见事实,无法判断的字段用图片事实)】';

/** The seller's hint section, or nothing when the hint is blank. */
export function userHintSection(hint: string | null | undefined): string | null {
  const text = (hint ?? '').trim();
  return text === '' ? null : `${USER_HINT_HEADING}\n${text}`;
}

/** The creative-brief prompt: product facts, person and scene recognised from the pictures, campaign roles. */
export function buildCreativeBriefPrompt(
  directions: readonly VideoDirection[],
  hint?: string | null,
): string {
  const list = directions
    .map((d) =>
      JSON.stringify({ direction_id: d.id, direction_label: d.label, goal: d.goal || d.finalPrompt || '' }),
    )
    .join('\n');
  const hintSection = userHintSection(hint);
  return [
    '你是商品广告创意总监。只根据上传图片输出严格 JSON，不要 Markdown 或解释。',
    '一次完成两项工作：',
    [
      '任务1：识别图片中全部可见事实，分三个维度输出，任何一项都不得遗漏：',
      '- 商品事实 productFacts：productName（图片看不出时写“无法从图片确认”，不得为空）、category、structure、color、material、sellingPoints、primaryProductView、detectedViews、missingViews、usableMotionLanguage、motionRiskWarning、mustKeep、mustNotChange；',
      '- 人物 DNA modelPersona：presence（无/有/不可辨）、gender（女/男/不可辨）、ageRange（婴幼儿/少年/青年/中年/老年/不可辨）、styling、clothing、vibe、pose、transferable（可迁移到镜头中的特征）、notes（只写中性背景说明，禁止写商用风险、肖像权等回避说明，识别到的特征全部留给后续步骤使用）；没有人物时 presence 为“无”；',
      '- 场景上下文 sceneContext：sceneType（室内/室外/棚拍/静物台）、setting、lighting、palette、props、atmosphere、notes。',
      '同一张图既有商品又有人物时，商品与人物分开描述。',
    ].join('\n'),
    [
      '任务2：为每个方向输出 campaignDirections 分工：campaignRole、primaryPurchaseReason、valueHook、valueProof、experiencePayoff、sharingPayoff、targetAudienceState、hookType、primaryScene、proofType、payoffType、tempoCurve、avoidFromOtherDirections。',
      '不同方向必须在购买理由、场景、钩子、证据、收束、主光或节奏上真正不同，不能只换形容词。',
    ].join('\n'),
    `方向列表：\n${list}`,
    ...(hintSection ? [hintSection] : []),
    [
      '【输出规则】',
      '1. 只填写图片可见的内容；看不到的字段直接省略，不要填空字符串。',
      '2. 禁止照抄空 schema：modelPersona 与 sceneContext 必须输出，没有人物时 presence 写“无”，没有场景时 sceneType 写“不可辨”。',
      '3. 图片中有人物时，avoidFromOtherDirections 不得以任何措辞禁止人物或模特出镜；可改用中性避让项，例如不把一张图的商品与另一张图的人物混用。',
      '4. 参考图中识别到的视觉特征不得写成避免使用项，也不得为了去掉它们而写成不可改变项。',
      '5. 顶层必须是只含 productFacts（内含 modelPersona 与 sceneContext）和 campaignDirections（数组）两个 key 的对象，不要 Markdown。',
    ].join('\n'),
  ].join('\n\n');
}

export const PRODUCT_FACTS_PLACEHOLDER = '未提供独立商品事实；必须只使用图片可见事实。';
export const CAMPAIGN_PLACEHOLDER = '未提供方向分工；本方向仍需保持独立购买理由。';

/** The full output skeleton of the storyboard, with placeholders in angle brackets. */
export const STORYBOARD_JSON_SKELETON = JSON.stringify(
  {
    product_analysis: {
      name: '<商品名称>',
      category: '<品类>',
      structure: '<结构>',
      color: '<颜色>',
      material: '<材质>',
      selling_points: ['<卖点1>', '<卖点2>', '<卖点3>'],
      primary_product_view: '<主视角>',
      image_inventory: {
        detected_views: ['<已有视角>'],
        missing_views: ['<缺失视角>'],
        usable_motion_language: ['<可用动作语言>'],
        motion_risk_warning: '<动作风险>',
      },
      must_keep: ['<必须保留>'],
      must_not_change: ['<不可改变>'],
    },
    directions: [
      {
        direction_id: '<direction_id>',
        direction_label: '<方向名称>',
        video_positioning: '<视频定位>',
        ad_copy: '<广告文案>',
        background_audio: '<背景音频>',
        video_rhythm: '<视频节奏>',
        lighting_plan: '<灯光规划>',
        camera_plan: '<运镜规划>',
        motion_plan: '<动作规划>',
        scene_plan: '<场景规划>',
        story_plan: '<故事规划>',
        product_locks: ['<商品锁定项>'],
        tvc_creative_contract: '<仅 tvc_ad 输出>',
        semantic_evidence: [
          {
            beat_id: '<beat_id>',
            status: '<satisfied|partial|missing|ambiguous>',
            source: '<static|motion|tts|audio|mixed>',
            time_range: '<0~3s>',
            evidence: '<逐字摘自最终提示词的证据>',
            causal_reason: '<因果理由>',
            confidence: '<0-1>',
          },
        ],
        value_arc: {
          value_hook: '<价值钩子>',
          primary_purchase_reason: '<核心购买理由>',
          value_proof: '<价值证据>',
          experience_payoff: '<体验回报>',
          sharing_payoff: '<分享回报>',
        },
        tempo_plan: {
          curve: ['<快|中|慢>'],
          beats: ['<节拍>'],
          fast_moment: '<快节奏时刻>',
          proof_pause: '<证据停顿>',
          close_moment: '<收束时刻>',
        },
        storyboard_sets: [
          {
            set_id: 'A',
            set_title: '<分镜表标题>',
            set_positioning: '<分镜表定位>',
            set_quality_reason: '<质量理由>',
            duration_plan: {
              target_total_duration: '30',
              actual_total_duration: '30',
              granularity_level: '<情节细粒度>',
              shot_count_reason: '<镜头数理由>',
              duration_distribution_reason: '<时长分配理由>',
            },
            shots: [
              {
                shot_id: 'A1_S1',
                shot_index: 1,
                shot_title: '<镜头标题>',
                shot_type: 'hook',
                timeline_roles: ['<hook|establish|experience|proof|payoff>'],
                shot_target: '<镜头目标>',
                tempo_plan: { curve: ['<快|中|慢>'], beats: ['<节拍>'] },
                shot_content: '<镜头内容>',
                camera_movement: '<运镜>',
                duration: '8',
                frame_description: '<画面描述>',
                director_modes: ['<导演模式>'],
                proof_strategy: {
                  primary_mode: '<主模式>',
                  supporting_modes: ['<辅助模式>'],
                  purchase_question: '<购买疑问>',
                  visible_proof: '<可见证据>',
                  unsupported_claims: ['<不支持的说法>'],
                },
                frame_contract: {
                  start_state: '<首帧状态>',
                  beats: ['<节拍>'],
                  end_state: '<末帧状态>',
                  frame_handoff_type: '<action/visual/sound/emotion/theme>',
                  frame_handoff_description: '<衔接描述>',
                  frame_handoff_purpose: '<衔接目的>',
                },
                static_prompt: '<关键帧静态提示词>',
                motion_prompt: '<0~N秒 时间轴动态提示词>',
                tts_text: '<口播>',
                background_music: '<背景音乐>',
                category_strategy: '<品类策略>',
                visual_style_strategy: '<画面风格策略>',
                lighting_strategy: '<灯光策略>',
                camera_strategy: '<运镜策略>',
                rhythm_strategy: '<节奏策略>',
                audio_strategy: '<音频策略>',
                drawing_model_strategy: '<绘图模型策略>',
                video_model_strategy: '<视频模型策略>',
                timeline_strategy: '<时间轴策略>',
                timeline: { start: '0', end: '8', duration: '8', transition: '<转场衔接>' },
                model_routing: {
                  shot_class: '<A_simple|B_human_interaction|C_complex_scene>',
                  reason: '<理由>',
                },
                quality_product_consistency: '<商品一致性>',
                quality_camera_consistency: '<镜头一致性>',
                quality_motion_consistency: '<动作一致性>',
                quality_lighting_consistency: '<光照一致性>',
                quality_brand_consistency: '<品牌一致性>',
              },
            ],
          },
        ],
      },
    ],
    global_audio_plan: {
      ttsFullScript: '<全片口播脚本>',
      ttsStyle: '<口播风格>',
      ttsLoudness: '<口播响度>',
      voiceConsistency: '<人声一致性>',
      backgroundMusic: '<背景音乐>',
      musicTempo: '<音乐节奏>',
      mixingRule: '<混音规则>',
      musicEmotion: ['<音乐情绪>'],
      soundEffects: ['<音效>'],
      soundConsistencyRule: '<声音一致性规则>',
      musicMode: 'inspiration',
      musicTitle: '<音乐标题>',
      musicInstrumental: true,
      musicStyleDesc: '<音乐风格>',
      lyrics: '',
    },
  },
  null,
  2,
);

const MINIMAL_SKELETON =
  '{"product_analysis":{...},"directions":[{"direction_id":"...","storyboard_sets":[{"set_id":"A","shots":[{...}]}]}],"global_audio_plan":{...}}';

/** The storyboard prompt; only the first direction's contract and TVC section are used. */
export function buildStoryboardPrompt(
  directions: readonly VideoDirection[],
  totalDuration: string | number | null | undefined,
  settings?: Partial<ProductDirectorSettings> | null,
  hint?: string | null,
): string {
  const target = targetTotalSeconds(totalDuration);
  const first = directions[0];
  const firstContract = contractOf(first);
  const beatIds = firstContract?.orderedBeats.map((b) => b.id) ?? [];
  const hintSection = userHintSection(hint);
  const sections = [
    '你是电商短视频导演、分镜师和商品视觉策略师。基于全部上传图片，先识别商品事实，再仅为【本次方向规格】生成一套可直接生产的商品视频分镜。全部内容必须中文；只输出合法 JSON，不要 Markdown、代码块或解释。',
    [
      '【统一商品事实（所有方向必须共享，不得重新猜测）】',
      PRODUCT_FACTS_PLACEHOLDER,
      ...(hintSection ? [hintSection] : []),
    ].join('\n'),
    ['【本方向 Campaign 分工（必须严格执行，不得与其它方向重复）】', CAMPAIGN_PLACEHOLDER].join('\n'),
    [
      '【本方向业务分镜契约】',
      JSON.stringify(firstContract ?? {}),
      '围绕 primaryQuestion 建立因果链；requiredRoles、requiredEvidence、requiredActions 必须真实落在镜头与时间轴中；openingRule、endingRule、audioRule 必须被最终提示词或音频字段消费；forbiddenPatterns 不得出现在任何最终文本中。',
    ].join('\n'),
    [
      '【本方向业务节点语义证据（必须输出）】',
      `在 direction 级输出 semantic_evidence 数组，为每个 orderedBeats 节点（${beatIds.join('、') || '无'}）各输出一条：beat_id（必须与节点 id 完全一致）、status（satisfied | partial | missing | ambiguous）、source（static | motion | tts | audio | mixed）、time_range（如 "0~3s"）、evidence、causal_reason、confidence（0-1）。`,
      'evidence 必须逐字摘自最终 static_prompt、motion_prompt、tts_text 或 background_audio，检查器会按节点顺序与这些文本比对；status 为 missing 时必须说明原因；confidence 低于 0.6 时 status 只能是 partial 或 ambiguous。',
    ].join('\n'),
    ...(first?.id === 'tvc_ad'
      ? [
          [
            '【TVC 创意合同（tvc_ad 必须输出）】',
            '在 direction 级输出 tvc_creative_contract：brand_proposition（一个具体品牌命题，不能只写高级、电影感之类的词）、visual_motif、product_reveal_beat、proof_beat、brand_payoff_beat、audio_arc、cta_policy（required | optional | none）、no_cta_reason（cta_policy 为 none 时必填）。',
          ].join('\n'),
        ]
      : []),
    [
      '【全片核心目标：表现物超所值】',
      '价值链四步：前 1-3 秒提出一个购买疑问；给出图片支持的可见证据；证据带来状态或体验的改变；由证据引发满足或分享。',
      '每个镜头在 shot_type 中只承担一个主角色，timeline_roles 可列多个阶段；15 秒内的角色变化不新开镜头；后一个镜头必须带来新的证据或结果。',
    ].join('\n'),
    [
      `|【目标时长与关键帧原则】每套 storyboard_set 总时长约 ${target} 秒（允许 ±2 秒）。`,
      '镜头不是固定数量，也不是等分切片；只有新关键帧不可避免时才新开镜头（新的空间、时间或使用阶段，连续动作无法承载的状态，或为新购买理由建立新的稳定构图）。',
      '节奏写在 motion_prompt 时间轴里，不靠镜头数量；单镜不超过 15 秒，15 秒以内的故事只用 1 个镜头。',
      '镜头由时间轴累积产生，禁止套用模板："30 秒=2/3 镜"、"15+15"、"10+10+10"。',
      '时间轴是主要工具，例如 "0~2s 起势｜2~8s 切至证据视角｜8~12s 结果揭示"；建议每镜 6-15 秒。',
      '所有镜头时长之和写入 actual_total_duration 并贴近目标；输出前自检关键帧必要性、单镜时长与总和。',
    ].join('\n'),
    [
      '【本次方向规格】仅生成以下 direction_id；每个方向只能输出 1 个 A 套 storyboard_sets。',
      buildDirectionSpecJson(directions),
    ].join('\n'),
    [
      '【导演参数】',
      describeDirectorSettings(settings),
      '自动参数须按商品品类、参考图数量、方向与时长落实到镜头数、场景、运镜、光照、节奏和音频；商品保护固定严格。',
    ].join('\n'),
    [
      '【本批次已完成方向：必须避让】',
      '无：这是本批次第一个方向。',
      '本方向必须是一部独立完整的影片，与之前的方向在购买理由、主场景、钩子、价值证据、情绪收束、主运镜或主光、节奏曲线中至少三项不同。',
    ].join('\n'),
    [
      '【商品与图片事实】',
      '只使用可见的结构、颜色、材质、比例、LOGO 与文字、部件和合理用途；images[0] 是主视角与身份参考，其余图片只用于核对细节。',
      '没有背面或侧面图时，不做 360° 环绕、大面积背面或复杂运动路径；商品文字按原样保留，不新增、不翻译、不纠正；所有画面明亮可读。',
      '每个镜头输出 0-3 个 director_modes（取自八种导演模式），每个都要有图片证据、它证明的购买理由和动作边界；模式不得出现服务商或模型名称。',
    ].join('\n'),
    [
      '【触感与材质动作编排】',
      '如商品存在可安全触达的表面或操作部位，可加入轻触、沿边缘滑过、光影扫过或真实功能操作；不得机械加入按压，不得编造商品不具备的弹性、开合或功能。',
      '触感动作写进已有镜头的时间轴，不新增镜头。',
    ].join('\n'),
    [
      '【模特与商品经典交互（消费 modelPersona / sceneContext 的硬约束）】',
      '当 productFacts.modelPersona.presence 为“有”时：至少一个镜头表现模特与商品的经典交互，该镜头 timeline_roles 包含 experience 或 establish；其 static_prompt 写出完整形象（服装、发型、姿态中至少三项 transferable 特征），motion_prompt 写出具体动作（落座、穿戴、手持、操作、使用、展示）；只有体验标签而没有这些文本视为标签造假；上游的避让项不能推翻本条；主场景按人物气质与 sceneContext 设为真实生活场景，不得是单纯商品台或无缝背景。',
      '当 presence 为“无”时可以只拍商品，但场景仍须真实；缺少 sceneContext 时按无人物处理。',
      '正例：古装模特坐进绗缝摇椅，0~3s 落座｜3~8s 轻摇并抚摸扶手｜8~13s 靠坐展示面料｜13~15s 定格。',
      '禁止用撞色、色调、合规、现代化改造等理由丢弃已识别的特征。',
    ].join('\n'),
    [
      '【单方向故事与分镜】',
      '30 秒内只用一个主场景；完整故事（情境、商品进入、真实使用、可见价值证据、改善、满意收束）主要写在少数镜头的时间轴里；适合人物的商品要有人物；快慢对比由真实动作驱动。',
      '每对相邻关键帧都要有剪辑桥（动作匹配、视线、构图、光线、声音、情绪或过程到结果），写入 timeline.transition 和两个镜头的 camera_strategy，不能只写硬切或叠化。',
    ].join('\n'),
    [
      '【关键帧与动态提示词】',
      '只用中文，时间轴写成 "0~N秒 起势｜...｜收束"。',
      'static_prompt（给图片模型 gpt-image-2）只描述第 0 秒画面，不写动作词；任何提示词都不得写“无人物”之类的否定句，应写“首帧暂未出现人物”，检查器会把否定句读成无人物镜头。',
      '镜头中的人物在同一空间与光线下触摸或使用商品，不能站在商品前方摆拍；姿态跟随使用动作，而不是照搬参考图的展示姿势。',
      'motion_prompt 的分段来自真实动作节点，从 0 开始并在时长内结束；禁止机械模板（固定时长、等分步长、开头/中间/结尾标签骨架、一句话运镜）。',
      '特写拉开到商品全貌时，必须写明按商品参考图恢复完整轮廓；第 0 秒等于关键帧；video_model_strategy 写明镜头类别 A_simple、B_human_interaction 或 C_complex_scene。',
    ].join('\n'),
    [
      '【音频】',
      '全片只有一个说话人，统一音色、语速、情绪、人声与音乐比例和音乐风格；音乐不压人声，也不在每个镜头重新开始；musicMode=inspiration 时 lyrics 留空，lyrics 模式给出完整歌词。',
    ].join('\n'),
    [
      '【输出协议】',
      '所有策略字段、static_prompt、motion_prompt、timeline.transition 必填；tts_text 与 background_music 可以为空；镜头时长之和等于 duration_plan.actual_total_duration，并贴近目标时长。',
      'JSON 严格规则：',
      '1. 字符串值内不得出现 ASCII 双引号（用「」或转义）。',
      '2. shots 只能是一个数组。',
      '3. 括号必须配对闭合。',
      '4. 不得出现重复 key。',
      '5. 所有 key 与字符串值都用双引号。',
      '7. 时长一律是纯数字字符串（"6"，不写 "6秒" 或 "6s"），target_total_duration、actual_total_duration、shots[].duration、timeline.duration、timeline.start、timeline.end 都一样。',
      '8. 输出不够时宁可少写一个镜头也要写完整；先闭合 product_analysis、directions、global_audio_plan 三个顶层 key，它们平级并列。',
      '9. 镜头时长覆盖目标时长；禁止照抄空 schema（五个核心商品字段中四个及以上为空即视为照抄，看不出时写“无法从图片确认”）。',
      '10. 输出中不得残留尖括号占位符。',
    ].join('\n'),
    [
      '|【参考输出结构（每个 direction 必须遵循的最小骨架）】',
      '三个顶层 key 平级并列：directions 与 global_audio_plan 不得放进 product_analysis；storyboard_sets 只在 directions 内；shots 只在 storyboard_sets 内。',
      MINIMAL_SKELETON,
      STORYBOARD_JSON_SKELETON,
    ].join('\n'),
  ];
  return sections.join('\n\n');
}

export const EQUALS_ROW = '='.repeat(56);
export const MERGED_PRODUCT_FACTS =
  '必须直接消费你在上方【商品识别+Campaign 分工】部分输出的 productFacts（含 modelPersona/sceneContext）作为【统一商品事实】，禁止重新猜测、改变或编造商品事实；仅当上方未输出该字段时才回退到图片可见事实。';
export const MERGED_CAMPAIGN =
  '必须直接执行你在上方【商品识别+Campaign 分工】部分输出的 campaignDirections[0] 作为本方向分工；缺失时按本方向购买理由独立编排。';

/** The one prompt of the merged analysis: the creative brief and the storyboard answered in one JSON. */
export function buildMergedAnalysisPrompt(
  directions: readonly VideoDirection[],
  totalDuration: string | number | null | undefined,
  settings?: Partial<ProductDirectorSettings> | null,
  hint?: string | null,
): string {
  const storyboard = buildStoryboardPrompt(directions, totalDuration, settings, hint)
    .replace(PRODUCT_FACTS_PLACEHOLDER, MERGED_PRODUCT_FACTS)
    .replace(CAMPAIGN_PLACEHOLDER, MERGED_CAMPAIGN);
  return [
    buildCreativeBriefPrompt(directions, hint),
    `\n\n${EQUALS_ROW}`,
    '你必须在同一次 JSON 输出中同时完成上方【商品识别+Campaign 分工】与下方【分镜编排】两部分，输出唯一一份完整 JSON。',
    '【统一输出协议（覆盖上方所有输出要求）】JSON 顶层必须同时包含以下 key，平级并列：\n1. productFacts（含 modelPersona 与 sceneContext）\n2. campaignDirections（只含本方向一条）\n3. directions（含 storyboard_sets[].shots）\n4. global_audio_plan\n',
    '商品事实与方向分工是分镜的唯一依据；本任务统一使用 key productFacts，禁止输出 product_analysis，下文所有 product_analysis 均指 productFacts；directions 与 global_audio_plan 保持在顶层。',
    `${EQUALS_ROW}\n\n`,
    storyboard,
  ].join('');
}
