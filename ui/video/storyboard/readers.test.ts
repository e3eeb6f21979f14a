// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { STORYBOARD_CONTRACTS } from './contracts';
import {
  assertKeyframePrompt,
  assertShotPrompt,
  cleanShotPrompt,
  parseDirectorModes,
  parseDuration,
  parseFrameContract,
  parseProofStrategy,
  parseSemanticEvidence,
  parseTempoPlan,
  parseTimelineRoles,
  parseTvcCreativeContract,
  splitList,
} from './readers';

describe('field readers', () => {
  it.each([
    [8, 8],
    ['8秒', 8],
    ['6.5s', 6.5],
    ['六秒', 6],
    ['2~8秒', 6],
    ['6.5~8.5s', 2],
    ['0~8', 8],
    ['3 - 10 s', 7],
    ['00:08', 8],
    ['1:05', 65],
    [-3, 6],
    ['0', 6],
    [null, 6],
  ])('parseDuration(%j) is %d', (value, seconds) => {
    expect(parseDuration(value)).toBe(seconds);
  });

  it('takes the given fallback', () => {
    expect(parseDuration('abc', 0)).toBe(0);
  });

  it('splits lists and keeps timeline roles once', () => {
    expect(splitList(' a；b;\nc ')).toEqual(['a', 'b', 'c']);
    expect(splitList([' a ', '', 2, { x: 1 }])).toEqual(['a', '2']);
    expect(splitList(3)).toEqual([]);
    expect(parseTimelineRoles('proof, hook，proof unknown')).toEqual(['proof', 'hook']);
    expect(parseTimelineRoles(['payoff', 'x', 'payoff'])).toEqual(['payoff']);
  });

  it('reads director modes, dropping unknown ones', () => {
    expect(
      parseDirectorModes([
        'material_craft',
        { mode: 'unknown' },
        { mode: 'sensory_desire', priority: 5, evidenceFromImages: '光泽；纹理', proof_goal: '质感' },
      ]),
    ).toEqual([
      { mode: 'material_craft', priority: 1, evidenceFromImages: [], proofGoal: '', safeMotionBoundary: '' },
      {
        mode: 'sensory_desire',
        priority: 5,
        evidenceFromImages: ['光泽', '纹理'],
        proofGoal: '质感',
        safeMotionBoundary: '',
      },
    ]);
    expect(parseDirectorModes('material_craft')).toEqual([]);
  });

  it('reads a proof strategy only from an object', () => {
    expect(
      parseProofStrategy({ primaryMode: 'x', supporting_modes: 'material_craft', visible_proof: '开合' }),
    ).toEqual({
      supportingModes: [],
      purchaseQuestion: '',
      visibleProof: '开合',
      unsupportedClaims: [],
    });
    expect(parseProofStrategy('证据')).toBeUndefined();
  });

  it('reads a frame contract only with both states and beats', () => {
    const contract = {
      start_state: '闭合',
      end_state: '打开',
      beats: [{ start_second: '0', end_second: 'x', from_state: '闭合' }],
      next_shot_handoff: { anchor_type: 'smell', anchor_description: '热气' },
    };
    const read = parseFrameContract(contract);
    expect(read?.beats[0].startSecond).toBe(0);
    expect(read?.beats[0].endSecond).toBeNaN();
    expect(read?.nextShotHandoff).toEqual({
      anchorType: 'action',
      anchorDescription: '热气',
      handoffPurpose: '',
    });
    expect(parseFrameContract({ ...contract, end_state: ' ' })).toBeUndefined();
    expect(parseFrameContract({ ...contract, beats: [] })).toBeUndefined();
    expect(
      parseFrameContract({ ...contract, next_shot_handoff: { anchor_description: ' ' } })?.nextShotHandoff,
    ).toBeUndefined();
  });

  it('keeps only tempo beats whose values are in their lists', () => {
    const beat = {
      start_second: '',
      end_second: 4,
      tempo: '快',
      intensity: '强',
      information_density: '高',
      motion_function: '钩子',
    };
    expect(
      parseTempoPlan({
        beats: [
          beat,
          { ...beat, tempo: '极快' },
          { ...beat, pause_after: '长停顿', start_second: 4, end_second: 8 },
        ],
        fastMoment: 'a',
        fast_moment: 'b',
        closeMoment: 'c',
      }),
    ).toEqual({
      curve: ['快', '快'],
      beats: [
        {
          startSecond: 0,
          endSecond: 4,
          tempo: '快',
          intensity: '强',
          informationDensity: '高',
          motionFunction: '钩子',
        },
        {
          startSecond: 4,
          endSecond: 8,
          tempo: '快',
          intensity: '强',
          informationDensity: '高',
          motionFunction: '钩子',
        },
      ],
      fastMoment: 'b',
      closeMoment: 'c',
    });
    expect(parseTempoPlan({ beats: [{ ...beat, intensity: '?' }] })).toBeUndefined();
  });

  it('reads semantic evidence of the contract beats only', () => {
    const beats = STORYBOARD_CONTRACTS.product_demo.orderedBeats;
    expect(
      parseSemanticEvidence(
        {
          semantic_evidence: [
            { beat_id: 'before', status: 'done', source: 'voice', confidence: '0.7' },
            { beatId: 'other' },
          ],
        },
        beats,
      ),
    ).toEqual([
      {
        beatId: 'before',
        status: 'ambiguous',
        source: 'mixed',
        timeRange: '',
        evidence: '',
        causalReason: '',
        confidence: 0.7,
      },
    ]);
    expect(parseSemanticEvidence({ beat_id: 'result', status: 'missing' }, beats)).toHaveLength(1);
    expect(parseSemanticEvidence([{ beat_id: 'before' }], undefined)).toEqual([]);
  });

  it('reads a TVC contract with an unknown CTA policy as optional', () => {
    expect(parseTvcCreativeContract({ brand_proposition: '温度守候', cta_policy: 'always' })).toMatchObject({
      brandProposition: '温度守候',
      ctaPolicy: 'optional',
      noCtaReason: '',
    });
    expect(parseTvcCreativeContract(null)).toBeUndefined();
  });
});

describe('shot prompts', () => {
  it('cleans fences, analysis labels and empty lines', () => {
    expect(cleanShotPrompt('```json\n【当前镜头策略】\n运镜策略：缓推\n - \n\n  0-3s 开盖  \n***\n```')).toBe(
      '缓推\n0-3s 开盖',
    );
  });

  it.each([
    ['static', ' ', '分镜「开盖」静态提示词为空，请重新分解成可直接消费的自然语言分镜提示词'],
    [
      'motion',
      '镜头目标：开盖 0-3s',
      '分镜「开盖」动态提示词仍包含未消费的分析标签「镜头目标：」，请重新分解成自然语言分镜提示词',
    ],
    [
      'motion',
      '女性开盖喝水',
      '分镜「开盖」动态提示词缺少可执行时间轴（如 0-2s、2-6s），请重新分解成可直接图生视频的自然语言',
    ],
  ] as const)('refuses a %s prompt %j', (kind, text, message) => {
    expect(() => assertShotPrompt(text, kind, '开盖')).toThrow(message);
  });

  it.each(['0-2s 开盖', '2~6秒 倒水', '6～8s 收束', '8 至 10S 定格', '1到3 起势'])(
    'accepts the timeline of %j',
    (text) => {
      expect(() => assertShotPrompt(text, 'motion', 't')).not.toThrow();
    },
  );

  it('refuses a blank keyframe prompt and one with an internal label', () => {
    expect(() => assertKeyframePrompt('', '开盖')).toThrow('分镜「开盖」关键帧静态提示词为空');
    expect(() => assertKeyframePrompt('镜头时长：8秒', '开盖')).toThrow(
      '分镜「开盖」关键帧提示词包含内部编排字段「镜头时长：」，已阻止提交',
    );
    expect(() => assertKeyframePrompt('工位上的保温杯', '开盖')).not.toThrow();
  });
});
