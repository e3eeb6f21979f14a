// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  buildCreativeBriefPrompt,
  buildDirectionSpecJson,
  buildMergedAnalysisPrompt,
  buildStoryboardPrompt,
  CAMPAIGN_PLACEHOLDER,
  describeDirectorSettings,
  MERGED_CAMPAIGN,
  MERGED_PRODUCT_FACTS,
  PRODUCT_FACTS_PLACEHOLDER,
  STORYBOARD_CONTRACTS,
  USER_HINT_HEADING,
} from './contracts';
import { buildVideoClonePrompt } from './clone';
import { VIDEO_DIRECTIONS } from './modelCapabilities';
import type { VideoDirection } from './types';

const byId = (id: string) => VIDEO_DIRECTIONS.find((d) => d.id === id) as VideoDirection;
const demo = [byId('product_demo')];
const targetOf = (prompt: string) => /总时长约 (\d+) 秒/.exec(prompt)?.[1];

describe('contracts', () => {
  it('has one contract per direction whose beats each depend on the one before', () => {
    expect(Object.keys(STORYBOARD_CONTRACTS).sort()).toEqual(VIDEO_DIRECTIONS.map((d) => d.id).sort());
    for (const c of Object.values(STORYBOARD_CONTRACTS)) {
      c.orderedBeats.forEach((b, i) => {
        expect(b.required).toBe(true);
        expect(b.dependsOn).toEqual(i === 0 ? [] : [c.orderedBeats[i - 1].id]);
      });
    }
    expect(STORYBOARD_CONTRACTS.product_demo.orderedBeats.map((b) => b.id)).toEqual([
      'before',
      'operation',
      'feedback',
      'result',
    ]);
    expect(STORYBOARD_CONTRACTS.unboxing.orderedBeats[0]).toMatchObject({
      keywords: ['未拆', '完整包裹', '封口', '密封', '包装完整'],
      allowedSources: ['static'],
    });
  });

  it('describes the director settings in eight lines', () => {
    expect(describeDirectorSettings({ cameraIntensity: 'premium', audioPlanMode: 'custom_mode' })).toBe(
      [
        '- 情节细粒度：自动',
        '- 镜头数量倾向：自动',
        '- 运镜强度：高级大片感',
        '- 光照风格：自动',
        '- 节奏风格：自动',
        '- 场景复杂度：自动',
        '- 音频策略：custom_mode',
        '- 商品保护强度：严格（固定，不由用户调整）',
      ].join('\n'),
    );
    expect(describeDirectorSettings(undefined).split('\n')).toHaveLength(8);
  });

  it('writes the direction specs with their keys in order and nulls for what is absent', () => {
    const specs = JSON.parse(
      buildDirectionSpecJson([
        ...demo,
        { ...byId('tvc_ad'), id: 'custom', goal: '', storyboardContract: undefined },
      ]),
    );
    expect(Object.keys(specs[0])).toEqual([
      'direction_id',
      'direction_label',
      'model_hint',
      'goal',
      'audience',
      'narrative_arc',
      'shot_count_guidance',
      'static_frame_rules',
      'motion_rules',
      'camera_plan',
      'motion_plan',
      'lighting_plan',
      'rhythm_plan',
      'tempo_plan',
      'scene_plan',
      'story_plan',
      'value_arc',
      'product_locks',
      'avoid_rules',
      'quality_bar',
      'model_routing_preference',
      'storyboard_contract',
      'tvc_creative_contract',
      'base_prompt',
    ]);
    expect(specs[0].tempo_plan).toBeNull();
    expect(specs[0].tvc_creative_contract).toBeNull();
    expect(specs[0].storyboard_contract).toEqual(STORYBOARD_CONTRACTS.product_demo);
    expect(specs[0].value_arc).toEqual({
      value_hook: '',
      value_proof: '',
      experience_payoff: '',
      sharing_payoff: '',
    });
    expect(specs[1].storyboard_contract).toBeNull();
    expect(specs[1].goal).toBe(byId('tvc_ad').finalPrompt);
    expect(buildDirectionSpecJson(demo).split('\n')[1]).toBe('  {');
  });
});

describe('prompts', () => {
  it.each([
    ['abc', '15'],
    [0, '15'],
    [200, '120'],
    [2, '4'],
    ['30', '30'],
  ])('a target of %j reads %s seconds in every prompt', (total, seconds) => {
    expect(targetOf(buildStoryboardPrompt(demo, total, null, ''))).toBe(seconds);
    expect(targetOf(buildMergedAnalysisPrompt(demo, total, null, ''))).toBe(seconds);
  });

  it('adds the hint section only for a hint that is not blank', () => {
    const hint = '  容量500ml，316不锈钢  ';
    for (const build of [
      (h: string) => buildCreativeBriefPrompt(demo, h),
      (h: string) => buildStoryboardPrompt(demo, 15, null, h),
      (h: string) => buildVideoClonePrompt(2, 5, 12, h),
    ]) {
      expect(build(' \n ')).not.toContain(USER_HINT_HEADING);
      expect(build(hint)).toContain(`${USER_HINT_HEADING}\n容量500ml，316不锈钢`);
    }
  });

  it('has the TVC section only for tvc_ad', () => {
    expect(buildStoryboardPrompt(demo, 15)).not.toContain('【TVC 创意合同（tvc_ad 必须输出）】');
    expect(buildStoryboardPrompt([byId('tvc_ad'), ...demo], 15)).toContain(
      '【TVC 创意合同（tvc_ad 必须输出）】',
    );
  });

  it('opens every section of the storyboard prompt with its fixed heading, in order', () => {
    const prompt = buildStoryboardPrompt([byId('tvc_ad')], 30, null, '提示');
    const headings = [
      '你是电商短视频导演、分镜师和商品视觉策略师。',
      '【统一商品事实（所有方向必须共享，不得重新猜测）】\n未提供独立商品事实；必须只使用图片可见事实。',
      USER_HINT_HEADING,
      '【本方向 Campaign 分工（必须严格执行，不得与其它方向重复）】\n未提供方向分工；本方向仍需保持独立购买理由。',
      `【本方向业务分镜契约】\n${JSON.stringify(STORYBOARD_CONTRACTS.tvc_ad)}\n`,
      '【本方向业务节点语义证据（必须输出）】',
      '【TVC 创意合同（tvc_ad 必须输出）】',
      '【全片核心目标：表现物超所值】',
      '\n\n|【目标时长与关键帧原则】每套 storyboard_set 总时长约 30 秒（允许 ±2 秒）',
      '【本次方向规格】仅生成以下 direction_id；每个方向只能输出 1 个 A 套 storyboard_sets。\n[',
      '【导演参数】\n- 情节细粒度：自动',
      '自动参数须按商品品类、参考图数量、方向与时长落实到镜头数、场景、运镜、光照、节奏和音频；商品保护固定严格。',
      '【本批次已完成方向：必须避让】\n无：这是本批次第一个方向。',
      '【商品与图片事实】',
      '【触感与材质动作编排】\n如商品存在可安全触达的表面或操作部位，可加入轻触、沿边缘滑过、光影扫过或真实功能操作；不得机械加入按压，不得编造商品不具备的弹性、开合或功能。',
      '【模特与商品经典交互（消费 modelPersona / sceneContext 的硬约束）】',
      '【单方向故事与分镜】',
      '【关键帧与动态提示词】',
      '【音频】',
      '【输出协议】',
      '\n\n|【参考输出结构（每个 direction 必须遵循的最小骨架）】',
      '"global_audio_plan": {',
    ];
    let at = 0;
    for (const h of headings) {
      const found = prompt.indexOf(h, at);
      expect(found, h).toBeGreaterThanOrEqual(at);
      at = found + h.length;
    }
    expect(prompt.startsWith(headings[0])).toBe(true);
    expect(buildStoryboardPrompt([], 15)).toContain('【本方向业务分镜契约】\n{}\n');
  });

  it('merges both prompts with the placeholders replaced and the rows of "=" running straight on', () => {
    const prompt = buildMergedAnalysisPrompt(demo, 15, null, '');
    const row = '='.repeat(56);
    expect(prompt.startsWith(buildCreativeBriefPrompt(demo, ''))).toBe(true);
    expect(prompt).toContain(
      `${buildCreativeBriefPrompt(demo, '')}\n\n${row}你必须在同一次 JSON 输出中同时完成`,
    );
    expect(prompt).toContain(
      '【统一输出协议（覆盖上方所有输出要求）】JSON 顶层必须同时包含以下 key，平级并列：\n1. productFacts',
    );
    expect(prompt).toContain(`${row}\n\n你是电商短视频导演`);
    expect(prompt).not.toContain(PRODUCT_FACTS_PLACEHOLDER);
    expect(prompt).not.toContain(CAMPAIGN_PLACEHOLDER);
    expect(prompt).toContain(`【统一商品事实（所有方向必须共享，不得重新猜测）】\n${MERGED_PRODUCT_FACTS}`);
    expect(prompt).toContain(
      `【本方向 Campaign 分工（必须严格执行，不得与其它方向重复）】\n${MERGED_CAMPAIGN}`,
    );
    expect(prompt.split(row)).toHaveLength(3);
  });

  it('lists the directions of the creative brief as compact objects', () => {
    const prompt = buildCreativeBriefPrompt([{ ...byId('ugc_seed'), goal: '' }], null);
    expect(
      prompt.startsWith(
        '你是商品广告创意总监。只根据上传图片输出严格 JSON，不要 Markdown 或解释。\n\n一次完成两项工作：',
      ),
    ).toBe(true);
    expect(prompt).toContain(
      `方向列表：\n{"direction_id":"ugc_seed","direction_label":"UGC种草","goal":"${byId('ugc_seed').finalPrompt}"}`,
    );
    expect(prompt).toContain('【输出规则】');
  });
});

describe('clone prompt', () => {
  it('numbers the pictures and states the duration rounded down', () => {
    const prompt = buildVideoClonePrompt(2, 5, 30.9);
    expect(prompt).toContain('## 任务：提取参考视频 DNA，用于表现商品参考图里的新商品');
    expect(prompt).toContain(
      '【图片顺序说明】\n1-2=商品图（唯一商品外观真源，只识别当前商品真实外观）\n3-5=参考图（人物/场景/道具/光影，内容优先级高于视频）',
    );
    expect(prompt).toContain('参考视频真实总时长 = 30 秒（前端读取 video.duration 传入，这是唯一权威值；');
    expect(prompt).not.toContain('30.9');
    expect(prompt).toContain('## 输出严格 JSON');
    expect(prompt).toContain('强制要求：');
  });

  it('asks for the duration error and no shots without a duration', () => {
    const prompt = buildVideoClonePrompt(1, 1, undefined);
    expect(prompt).toContain('video_duration_error: 视频时长未注入，前端必须重新上传视频读取时长');
    expect(prompt).not.toContain('参考视频真实总时长 =');
    expect(prompt).not.toContain('=参考图');
  });
});
