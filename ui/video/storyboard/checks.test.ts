// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  assertFrameContracts,
  buildPersonaPolicy,
  checkPersonaPolicy,
  validateDirectionContract,
  validateFrameContracts,
} from './checks';
import { VIDEO_DIRECTIONS } from './modelCapabilities';
import { makeShot } from './testShot';
import type { FrameBeat, FrameContract, SemanticEvidence, VideoDirection } from './types';

const required = buildPersonaPolicy({ gender: '女', transferable: ['低马尾'] }, []).policy;
const codes = (issues: { code: string }[]) => issues.map((i) => i.code);
const direction = (id: string, fields: Partial<VideoDirection> = {}) => ({
  ...(VIDEO_DIRECTIONS.find((d) => d.id === id) as VideoDirection),
  ...fields,
});

describe('persona policy', () => {
  it('requires a found person and drops the avoid items that forbid showing people', () => {
    expect(
      buildPersonaPolicy({ gender: '女', clothing: '西装' }, [
        '不出现任何人物',
        '避免使用，人物',
        '禁止模特落座',
      ]),
    ).toEqual({
      policy: {
        storyboardRequirement: 'required',
        identityUsage: 'exact',
        styleTransferAllowed: true,
        commercialUseRisks: [],
      },
      avoidFromOtherDirections: ['避免使用，人物'],
      conflicts: ['不出现任何人物', '禁止模特落座'],
    });
    expect(buildPersonaPolicy({ gender: '女' }, []).policy.styleTransferAllowed).toBe(false);
    expect(buildPersonaPolicy(null, ['不出现任何人物'])).toEqual({
      policy: {
        storyboardRequirement: 'optional',
        identityUsage: 'forbidden',
        styleTransferAllowed: false,
        commercialUseRisks: [],
      },
      avoidFromOtherDirections: ['不出现任何人物'],
      conflicts: [],
    });
  });

  it.each([
    [
      'no person shot',
      [makeShot({ staticPrompt: '桌面上的保温杯', motionPrompt: '0-3s 镜头推近' })],
      ['required_persona_missing', 'required_interaction_missing'],
    ],
    [
      'a person only in a negation',
      [
        makeShot({ staticPrompt: '无人物的纯商品展示', motionPrompt: '0-3s 杯盖打开' }),
        makeShot({ staticPrompt: '人物不出现人物', motionPrompt: '0-3s 转动' }),
      ],
      ['required_persona_missing', 'required_interaction_missing'],
    ],
    [
      '首帧暂未出现人物, then 模特 落座 in the motion prompt, with one detail group',
      [makeShot({ staticPrompt: '首帧暂未出现人物，客厅里的摇椅', motionPrompt: '0-3s 模特走入画面并落座' })],
      ['required_persona_details_missing'],
    ],
    [
      'a full look and an interaction',
      [makeShot({ staticPrompt: '女性模特低马尾发型，身穿米色服装，坐姿', motionPrompt: '0-3s 她手持杯子' })],
      [],
    ],
  ])('%s', (_name, shots, expected) => {
    expect(codes(checkPersonaPolicy(required, shots))).toEqual(expected);
  });

  it('checks nothing without a required person', () => {
    expect(checkPersonaPolicy(undefined, [makeShot()])).toEqual([]);
    expect(checkPersonaPolicy(buildPersonaPolicy(null, []).policy, [makeShot()])).toEqual([]);
  });

  it('gives the messages as the page shows them', () => {
    expect(checkPersonaPolicy(required, [makeShot()])).toEqual([
      {
        code: 'required_persona_missing',
        message: '分析已确认人物且策略要求出镜，但所有 static_prompt 都缺少完整人物形象。',
      },
      {
        code: 'required_interaction_missing',
        message: '分析已确认人物且策略要求体验商品，但所有 motion_prompt 都缺少具体体验动作。',
      },
    ]);
  });
});

const beat = (
  startSecond: number,
  endSecond: number,
  fromState: string,
  toState: string,
  cutReason = '',
): FrameBeat => ({
  startSecond,
  endSecond,
  fromState,
  toState,
  cutReason,
  triggerAction: '',
  cameraAction: '',
  visualFocus: '',
  visibleEvidence: '',
});
const contract = (beats: FrameBeat[], startState = '闭合', endState = '打开'): FrameContract => ({
  startState,
  beats,
  endState,
});

describe('frame contracts', () => {
  it.each([
    ['no contract', undefined, ['missing_frame_contract']],
    ['a continuous timeline', contract([beat(0, 3, '闭合', '抬起'), beat(3, 8, ' 抬起 ', '打开')]), []],
    [
      'beats 0–3 and 4–8',
      contract([beat(0, 3, '闭合', '抬起'), beat(4, 8, '抬起', '打开')]),
      ['beat_timing_gap'],
    ],
    [
      'a last beat ending at 9',
      contract([beat(0, 3, '闭合', '抬起'), beat(3, 9, '抬起', 'x')], 'y', 'z'),
      ['invalid_beat_timing'],
    ],
    ['an unreadable beat time', contract([beat(0, NaN, '闭合', '打开')]), ['invalid_beat_timing']],
    ['no beats', contract([]), ['invalid_beat_timing']],
    [
      'states that jump without a reason',
      contract([
        beat(0, 3, '放着', '抬起'),
        beat(3, 5, '倒水', '倒完'),
        beat(5, 8, '换景', '打开', '时间推进'),
      ]),
      ['first_beat_not_keyframe_state', 'beat_state_gap'],
    ],
    ['a last state other than the end state', contract([beat(0, 8, '闭合', '半开')]), ['end_state_mismatch']],
  ])('%s', (_name, frameContract, expected) => {
    expect(codes(validateFrameContracts([makeShot({ duration: '8', frameContract })]))).toEqual(expected);
  });

  it('names the shot and its duration, in index order, and fails with all messages', () => {
    const shots = [
      makeShot({
        id: 'd-A-2',
        index: 2,
        title: '二',
        duration: '8',
        frameContract: contract([beat(0, 3, '闭合', '抬起'), beat(4, 8, '抬起', '打开')]),
      }),
      makeShot({ id: 'd-A-1', index: 1, title: '一' }),
    ];
    expect(validateFrameContracts(shots)).toEqual([
      {
        code: 'missing_frame_contract',
        message: '分镜「一」缺少首帧到末帧连续性契约，请重新生成或优化该镜。',
        shotId: 'd-A-1',
      },
      {
        code: 'beat_timing_gap',
        message: '分镜「二」的动态节拍必须从 0 秒连续覆盖到 8s，不能留出未定义的时间段。',
        shotId: 'd-A-2',
      },
    ]);
    expect(() => assertFrameContracts(shots)).toThrow(
      '分镜「一」缺少首帧到末帧连续性契约，请重新生成或优化该镜。；分镜「二」的动态节拍必须从 0 秒连续覆盖到 8s，不能留出未定义的时间段。',
    );
    expect(() => assertFrameContracts([])).not.toThrow();
  });
});

const evidence = (
  beatId: string,
  status: SemanticEvidence['status'],
  timeRange: string,
  text = '证据',
): SemanticEvidence => ({
  beatId,
  status,
  source: 'motion',
  timeRange,
  evidence: text,
  causalReason: '',
});

describe('direction contract', () => {
  const demoShot = makeShot({
    timelineRoles: ['establish', 'experience', 'proof'],
    staticPrompt: '桌上的保温杯',
    motionPrompt: '0-3s 拇指操作按键，杯盖弹开出现状态变化｜3-6s 倒水完成，可见操作反馈',
    proofStrategy: {
      supportingModes: [],
      purchaseQuestion: '',
      visibleProof: '杯盖弹开',
      unsupportedClaims: [],
    },
  });

  it('resolves a beat from a declared evidence entry with its time as the key', () => {
    const d = direction('product_demo', { semanticEvidence: [evidence('before', 'satisfied', '0~3s')] });
    expect(codes(validateDirectionContract(d, [demoShot]))).toEqual([]);
    expect(codes(validateDirectionContract(direction('product_demo'), [demoShot]))).toEqual([
      'DIRECTION_BEAT_MISSING',
      'DIRECTION_BEAT_DEPENDENCY_MISSING',
    ]);
  });

  it('orders beats found in the motion text by where their keywords stand', () => {
    const shot = makeShot({
      ...demoShot,
      motionPrompt: '0-3s 结果可用｜3-6s 操作前准备，操作按键，出现反馈',
    });
    const issues = validateDirectionContract(direction('product_demo'), [shot]);
    expect(codes(issues)).toEqual(['DIRECTION_BEAT_ORDER_INVALID', 'DIRECTION_BEAT_DEPENDENCY_MISSING']);
    expect(issues[0]).toEqual({
      code: 'DIRECTION_BEAT_ORDER_INVALID',
      message: '业务节点「使用结果」未按方向要求顺序出现，已保留现有分镜。',
      directionId: 'product_demo',
      directionLabel: '产品演示',
      shotId: '',
      source: 'contract',
    });
    expect(issues[1].message).toBe('业务节点「使用结果」出现在依赖「feedback」之前，因果顺序异常。');
  });

  it('reports declared missing, empty and partial evidence', () => {
    const d = direction('product_demo', {
      semanticEvidence: [
        evidence('before', 'missing', '0~3s'),
        evidence('operation', 'satisfied', '', ' '),
        evidence('feedback', 'satisfied', '3~4s'),
        evidence('feedback', 'ambiguous', '4~6s'),
      ],
    });
    const issues = validateDirectionContract(d, [demoShot], 'submit');
    expect(issues.map((i) => [i.code, i.message])).toEqual([
      ['DIRECTION_BEAT_MISSING', '业务节点「操作前状态」语义证据声明为 missing，请补全后再生成。'],
      [
        'DIRECTION_SEMANTIC_EVIDENCE_EMPTY',
        '业务节点「操作商品」缺少具体证据描述，请补充 evidence 后再生成。',
      ],
      [
        'DIRECTION_SEMANTIC_EVIDENCE_PARTIAL',
        '业务节点「可见操作反馈」语义证据为 ambiguous，建议人工确认是否成立。',
      ],
      ['DIRECTION_BEAT_MISSING', '缺少业务节点「操作前状态」的可执行文本，已保留现有分镜，可继续生成。'],
      ['DIRECTION_BEAT_MISSING', '缺少业务节点「操作商品」的可执行文本，已保留现有分镜，可继续生成。'],
      // result is found in the motion text (key 1.x), below feedback's declared second 4
      ['DIRECTION_BEAT_ORDER_INVALID', '业务节点「使用结果」未按方向要求顺序出现，已保留现有分镜。'],
      [
        'DIRECTION_BEAT_DEPENDENCY_MISSING',
        '业务节点「可见操作反馈」依赖「operation」但该节点未成立，链路未闭合。',
      ],
      ['DIRECTION_BEAT_DEPENDENCY_MISSING', '业务节点「使用结果」出现在依赖「feedback」之前，因果顺序异常。'],
    ]);
    expect(issues.every((i) => i.source === 'submit')).toBe(true);
  });

  it('reports missing roles, unclear evidence and actions, and forbidden patterns', () => {
    const shot = makeShot({
      staticPrompt: '只有外观展示的保温杯',
      motionPrompt: '0-8s 镜头环绕',
      proofStrategy: {
        supportingModes: [],
        purchaseQuestion: '',
        visibleProof: '保温十二小时',
        unsupportedClaims: [],
      },
    });
    expect(validateDirectionContract(direction('product_demo'), [shot]).map((i) => i.message)).toEqual([
      '缺少「establish」业务阶段，已保留现有分镜，可继续生成。',
      '缺少「experience」业务阶段，已保留现有分镜，可继续生成。',
      '缺少「proof」业务阶段，已保留现有分镜，可继续生成。',
      '缺少业务节点「操作前状态」的可执行文本，已保留现有分镜，可继续生成。',
      '缺少业务节点「操作商品」的可执行文本，已保留现有分镜，可继续生成。',
      '缺少业务节点「可见操作反馈」的可执行文本，已保留现有分镜，可继续生成。',
      '缺少业务节点「使用结果」的可执行文本，已保留现有分镜，可继续生成。',
      '未在可执行提示词中明确找到「可见操作反馈」的可见证据，已保留现有分镜，请在提交前确认。',
      '未在可执行提示词中明确找到「操作商品」动作，已保留现有分镜。',
      '未在可执行提示词中明确找到「展示操作前后状态」动作，已保留现有分镜。',
      '检测到方向风险「只有外观展示」，已保留现有分镜并显示警示。',
    ]);
  });

  it('asks tvc_ad for its brand proposition and a reason for no CTA', () => {
    const shot = makeShot({
      timelineRoles: ['establish', 'proof', 'payoff'],
      motionPrompt: '0-8s 品牌氛围，商品亮相，材质细节，品牌定格',
    });
    expect(codes(validateDirectionContract(direction('tvc_ad'), [shot]))).toEqual([
      'TVC_BRAND_PROPOSITION_MISSING',
    ]);
    const tvc = (brandProposition: string, ctaPolicy: 'none' | 'optional') => ({
      brandProposition,
      visualMotif: '',
      productRevealBeat: '',
      proofBeat: '',
      brandPayoffBeat: '',
      audioArc: '',
      ctaPolicy,
      noCtaReason: '',
    });
    expect(
      codes(
        validateDirectionContract(direction('tvc_ad', { tvcCreativeContract: tvc('温度守候', 'none') }), [
          shot,
        ]),
      ),
    ).toEqual(['TVC_BRAND_PROPOSITION_NOT_CONSUMED', 'TVC_NO_CTA_REASON_MISSING']);
    expect(
      codes(
        validateDirectionContract(direction('tvc_ad', { tvcCreativeContract: tvc('品牌氛围', 'optional') }), [
          shot,
        ]),
      ),
    ).toEqual([]);
  });

  it('reports a direction without any prompt text, and nothing without a contract or shots', () => {
    expect(
      codes(
        validateDirectionContract(direction('product_talk'), [
          makeShot({ timelineRoles: ['hook', 'proof', 'payoff'] }),
        ]),
      ),
    ).toContain('DIRECTION_PROMPT_EMPTY');
    expect(validateDirectionContract(direction('product_demo', { id: 'custom' }), [demoShot])).toEqual([]);
    expect(validateDirectionContract(direction('product_demo'), [])).toEqual([]);
    expect(validateDirectionContract(null, [demoShot])).toEqual([]);
  });
});
