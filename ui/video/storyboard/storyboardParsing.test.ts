// @vitest-environment node
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { STORYBOARD_CONTRACTS } from './contracts';
import { VIDEO_DIRECTIONS } from './modelCapabilities';
import { buildAudioMasterText } from './shotPrompts';
import { parseCreativeBrief, parseStoryboardResult } from './storyboardParsing';

const answer = (name: string) =>
  readFileSync(resolve(__dirname, '../../../tests/fixtures/storyboard', name), 'utf8');
const intact = JSON.parse(answer('merged-intact.txt'));

const summary = (name: string, total = '15') => {
  const r = parseStoryboardResult(answer(name), VIDEO_DIRECTIONS, total);
  return {
    directions: r.directions.map((d) => `${d.id} ${d.label}`),
    shots: r.cloneShots.map(
      (s) =>
        `${s.id} ${s.index} ${s.title} ${s.duration}s ${s.staticPrompt === '' ? 'no-prompt' : 'prompts'}`,
    ),
  };
};
const WHOLE = {
  directions: ['product_demo 产品演示'],
  shots: ['product_demo-A-A1_S1 1 工位开盖 8s prompts', 'product_demo-A-A1_S2 2 保温结果 7s prompts'],
};

describe('parseStoryboardResult over the answer fixtures', () => {
  it.each([
    ['merged-intact.txt', WHOLE],
    ['merged-fenced.txt', WHOLE],
    ['merged-stray-brace.txt', WHOLE],
    ['merged-under-product-analysis.txt', WHOLE],
    ['merged-camel-case.txt', WHOLE],
    ['merged-shot-strategy.txt', WHOLE],
    [
      'merged-cut-after-value.txt',
      {
        directions: WHOLE.directions,
        shots: [WHOLE.shots[0], 'product_demo-A-A1_S2 2 保温结果 6s no-prompt'],
      },
    ],
    // Cut inside the last shot's motion prompt: the whole first shot and what arrived of the second.
    [
      'merged-cut-inside-string.txt',
      {
        directions: WHOLE.directions,
        shots: [WHOLE.shots[0], 'product_demo-A-A1_S2 2 保温结果 7s no-prompt'],
      },
    ],
    [
      'merged-unknown-direction.txt',
      { directions: ['festival_gift 节日礼赠'], shots: ['festival_gift-A-A1_S1 1 工位开盖 10s prompts'] },
    ],
    [
      'merged-no-shot-ids.txt',
      {
        directions: ['product_demo 产品演示'],
        shots: [
          'product_demo-A-1 1 镜头 1 10s prompts',
          'product_demo-A-2 2 镜头 2 10s prompts',
          'product_demo-A-3 3 镜头 3 10s prompts',
        ],
      },
    ],
    [
      'merged-partial.txt',
      {
        directions: ['partial_recovered 部分恢复分镜'],
        shots: [
          'partial_recovered-A-A1_S1 1 工位开盖 8s prompts',
          'partial_recovered-A-A1_S2 2 保温结果 7s prompts',
        ],
      },
    ],
  ])('%s', (name, expected) => {
    expect(summary(name)).toEqual(expected);
  });

  it('fails on prose and on an answer without directions', () => {
    expect(() => parseStoryboardResult(answer('merged-prose.txt'))).toThrow(/^分析结果不是有效 JSON$/);
    expect(() => parseStoryboardResult('{"productFacts":{"name":"杯"}}')).toThrow(
      /^分析结果中没有 directions$/,
    );
  });

  it('reads a direction over its template, with the contract and the audio plan', () => {
    const { directions, globalAudioPlan, durationWarning } = parseStoryboardResult(
      answer('merged-intact.txt'),
      VIDEO_DIRECTIONS,
      '15',
    );
    const template = VIDEO_DIRECTIONS.find((d) => d.id === 'product_demo');
    expect(durationWarning).toBeUndefined();
    expect(globalAudioPlan).toEqual(intact.global_audio_plan);
    expect(directions[0]).toMatchObject({
      goal: '办公室里的一键开盖保温杯',
      rhythmPlan: '快-中-慢',
      adCopy: '一按即开，一天都热',
      valueHook: '单手一按就开',
      productLocks: ['雾白杯身', 'LOGO', '弹盖结构'],
      finalPrompt: template?.finalPrompt,
      audience: template?.audience,
      storyboardContract: STORYBOARD_CONTRACTS.product_demo,
      globalTtsScript: intact.global_audio_plan.ttsFullScript,
      globalMusicDesc: '轻快钢琴',
      musicMode: 'inspiration',
      musicInstrumental: true,
    });
    expect(directions[0].semanticEvidence?.map((e) => [e.beatId, e.status, e.timeRange])).toEqual([
      ['before', 'satisfied', '0~3s'],
      ['operation', 'satisfied', '3~8s'],
      ['feedback', 'satisfied', '3~8s'],
      ['result', 'partial', '8~15s'],
    ]);
  });

  it('keeps an unknown direction id with the first template and no contract', () => {
    const [d] = parseStoryboardResult(answer('merged-unknown-direction.txt')).directions;
    expect(d).toMatchObject({
      id: 'festival_gift',
      finalPrompt: VIDEO_DIRECTIONS[0].finalPrompt,
      goal: VIDEO_DIRECTIONS[0].goal,
    });
    expect(d.storyboardContract).toBeUndefined();
  });

  it('reads every field of a shot', () => {
    const [shot] = parseStoryboardResult(answer('merged-intact.txt'), VIDEO_DIRECTIONS, '15').cloneShots;
    const raw = intact.directions[0].storyboard_sets[0].shots[0];
    expect(shot).toMatchObject({
      shotType: 'hook',
      timelineRoles: ['hook', 'establish', 'experience'],
      previewFrameDescription: raw.frame_description,
      staticPrompt: raw.static_prompt,
      motionPrompt: raw.motion_prompt,
      ttsText: raw.tts_text,
      backgroundAudio: '轻快钢琴铺底',
      categoryGroup: '3c',
      isWearable: false,
      cameraStrategy: raw.camera_strategy,
      timelineStrategy: raw.timeline_strategy,
      globalAudioMaster: buildAudioMasterText(intact.global_audio_plan),
      timeline: { start: '0', end: '8', duration: '8', transition: '动作匹配：热气升起接倒水' },
      modelRouting: { shotClass: 'B_human_interaction', reason: '人物手部操作' },
      qualitySummary: '杯身颜色、LOGO、弹盖结构与商品图一致',
      status: 'draft',
      selected: true,
      modelHint: '',
    });
    expect(shot.frameContract?.nextShotHandoff).toEqual({
      anchorType: 'action',
      anchorDescription: '热气升起衔接下一镜倒水',
      handoffPurpose: '从操作过渡到结果',
    });
    expect(shot.proofStrategy).toEqual({
      primaryMode: 'interaction_operation',
      supportingModes: ['material_craft'],
      purchaseQuestion: '忙碌时能不能单手打开？',
      visibleProof: '拇指按下按键，杯盖弹开',
      unsupportedClaims: ['自动加热'],
    });
    expect(shot.tempoPlan).toEqual({
      curve: ['快', '中'],
      beats: [
        {
          startSecond: 0,
          endSecond: 3,
          tempo: '快',
          intensity: '中',
          informationDensity: '中',
          motionFunction: '钩子',
        },
        {
          startSecond: 3,
          endSecond: 8,
          tempo: '中',
          intensity: '强',
          informationDensity: '高',
          pauseAfter: '短停顿',
          motionFunction: '证据揭示',
        },
      ],
      fastMoment: '弹盖瞬间',
    });
  });

  it('reads the strategy fields of a shot_strategy sub-object and camelCase keys alike', () => {
    for (const name of ['merged-shot-strategy.txt', 'merged-camel-case.txt']) {
      const [shot] = parseStoryboardResult(answer(name)).cloneShots;
      expect(shot.categoryStrategy).toBe('3C式功能演示：操作部位清晰');
      expect(shot.directorModes.map((m) => m.mode)).toEqual(['interaction_operation']);
      expect(shot.frameContract?.beats).toHaveLength(2);
    }
  });

  it('joins short shots and warns about a total that misses the target', () => {
    const doc = {
      directions: [
        {
          direction_id: 'ugc_seed',
          storyboard_sets: [
            {
              set_id: 'B 套',
              shots: [3, 3, 3, 10].map((d, i) => ({
                shot_title: `s${i + 1}`,
                duration: `${d}秒`,
                motion_prompt: `0~${d}s 动作${i + 1}`,
              })),
            },
          ],
        },
      ],
    };
    const r = parseStoryboardResult(JSON.stringify(doc), VIDEO_DIRECTIONS, 30);
    expect(r.cloneShots.map((s) => [s.id, s.index, s.title, s.duration, s.motionPrompt])).toEqual([
      ['ugc_seed-B__-1', 1, 's1｜s2', '6', '0~3s 动作1\n3~6s 动作2'],
      ['ugc_seed-B__-3', 2, 's3｜s4', '13', '0~3s 动作3\n3~13s 动作4'],
    ]);
    expect(r.durationWarning).toBe(
      '以下分镜表总时长与用户期望偏差超过 ±2s：ugc_seed-B__：19s，目标 30s，偏差 -11s。请用“一键优化分镜”按情节细粒度重规划（合并/拆分有信息价值的镜头），不要手动硬加减 duration。',
    );
  });
});

describe('parseCreativeBrief', () => {
  it('reads the product facts, the person, the scene and the campaign plans', () => {
    const brief = parseCreativeBrief(answer('merged-intact.txt'));
    const facts = intact.productFacts;
    const { presence: _p, ...persona } = facts.modelPersona;
    expect(brief.productFacts).toEqual({
      productName: facts.productName,
      category: facts.category,
      structure: facts.structure,
      color: facts.color,
      material: facts.material,
      sellingPoints: facts.sellingPoints,
      primaryProductView: facts.primaryProductView,
      detectedViews: facts.detectedViews,
      missingViews: facts.missingViews,
      usableMotionLanguage: facts.usableMotionLanguage,
      motionRiskWarning: facts.motionRiskWarning,
      mustKeep: facts.mustKeep,
      mustNotChange: facts.mustNotChange,
      modelPersona: persona,
      sceneContext: facts.sceneContext,
      personaPolicy: {
        storyboardRequirement: 'required',
        identityUsage: 'exact',
        styleTransferAllowed: true,
        commercialUseRisks: [],
      },
    });
    expect(brief.campaignPlans).toHaveLength(1);
    expect(brief.campaignPlans[0]).toMatchObject({
      directionId: 'product_demo',
      primaryPurchaseReason: '单手一键开盖，忙碌时也能喝上热水',
      avoidFromOtherDirections: ['避免与UGC方向重复通勤场景'],
    });
    expect(brief.conflicts).toEqual(['不出现任何人物以免抢镜']);
  });

  it('gives no persona for a person block that only says presence 无, and reads Chinese scene keys', () => {
    const brief = parseCreativeBrief(
      JSON.stringify({
        product_analysis: {
          product_name: '杯',
          selling_points: '保温、轻便，防漏',
          image_inventory: { missing_views: '背面；侧面' },
        },
        modelPersona: { presence: '无' },
        scene: { 场景类型: '室内', 灯光: '暖光', 道具: '书本、台灯' },
        directionList: [
          { direction_id: 'ugc_seed', avoidFromOtherDirections: '不出现任何人物；避免使用，人物' },
          { campaign_role: '无方向' },
        ],
      }),
    );
    expect(brief.productFacts).toMatchObject({
      productName: '杯',
      sellingPoints: ['保温', '轻便', '防漏'],
      missingViews: ['背面', '侧面'],
      modelPersona: null,
      sceneContext: { sceneType: '室内', lighting: '暖光', props: ['书本', '台灯'] },
      personaPolicy: { storyboardRequirement: 'optional', identityUsage: 'forbidden' },
    });
    expect(brief.campaignPlans.map((p) => [p.directionId, p.avoidFromOtherDirections])).toEqual([
      ['ugc_seed', ['不出现任何人物', '避免使用，人物']],
    ]);
    expect(brief.conflicts).toEqual([]);
  });

  it('fails with the tolerant reader message on prose', () => {
    expect(() => parseCreativeBrief(answer('merged-prose.txt'))).toThrow(/^分析结果不是有效 JSON$/);
  });
});
