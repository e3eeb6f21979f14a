// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { VIDEO_DIRECTIONS } from './modelCapabilities';
import {
  AUDIO_CONSISTENCY_SENTENCE,
  buildAudioMasterText,
  buildDirectionQuickShot,
  buildKeyframePrompt,
  buildKeyframeReferenceRoles,
  buildShotVideoPrompt,
  buildVideoReferenceRoles,
  CATEGORY_LINES,
} from './shotPrompts';
import { makeShot } from './testShot';
import type { VideoDirection } from './types';

const mapping = {
  referenceCharacterStyle: '米色针织衫',
  referenceSceneStyle: ' ',
  referenceCameraMotion: '缓推',
  personActionStyle: '从容',
  keptElements: ['推近运镜', ' ', '奶油色调'],
  mappingLogic: '保留运镜',
};

describe('keyframe prompt', () => {
  it('is empty without a static prompt', () => {
    expect(buildKeyframePrompt(makeShot({ staticPrompt: '  ' }))).toBe('');
  });

  it('joins its paragraphs by blank lines, with the DNA lines that a picture can carry', () => {
    const prompt = buildKeyframePrompt(
      makeShot({
        staticPrompt: ' 工位上的保温杯 ',
        referenceShotMapping: mapping,
        proofStrategy: {
          supportingModes: [],
          purchaseQuestion: '',
          visibleProof: '杯盖弹开',
          unsupportedClaims: [],
        },
      }),
    );
    const parts = prompt.split('\n\n');
    expect(parts).toHaveLength(6);
    expect(parts[0].startsWith('参考图说明：第一张商品图是商品外观的唯一视觉真源；')).toBe(true);
    expect(parts[1].startsWith('**【内容优先级铁律】**：')).toBe(true);
    expect(parts[2]).toBe(
      '**【参考 DNA 文本（VCA 输出的 referenceShotMapping 整段）】**以下文本是 VCA 阶段提取的参考 DNA，请作为事实基准嵌入到绘图描述中：\n参考图人物 DNA：米色针织衫\n保留元素：推近运镜、奶油色调\n迁移逻辑：保留运镜',
    );
    expect(parts.slice(3, 5)).toEqual(['工位上的保温杯', '本镜画面必须清楚呈现：杯盖弹开。']);
    expect(parts[5].startsWith('【商品一致性硬约束】以商品参考图为基准生成首帧：')).toBe(true);
    expect(buildKeyframePrompt(makeShot({ staticPrompt: 'x' })).split('\n\n')).toHaveLength(4);
  });
});

describe('video prompt', () => {
  it('sends a range ending beyond the shot ending at its duration, with speech and sound', () => {
    const prompt = buildShotVideoPrompt(
      makeShot({
        duration: '8',
        staticPrompt: '工位上的保温杯',
        motionPrompt: ' 0~5s 开盖｜5~10s 倒水 ',
        ttsText: ' 一按就开 ',
        backgroundAudio: '按键声',
        categoryGroup: 'furniture',
      }),
    );
    const parts = prompt.split('\n\n');
    expect(parts.slice(2)).toEqual([
      CATEGORY_LINES.furniture,
      '【商品外观基准】工位上的保温杯',
      '0~4s 开盖｜4~8s 倒水',
      parts[5],
      'TTS语音：一按就开',
      '音效：按键声',
    ]);
    expect(parts[0].startsWith('参考图说明：第一张图片是当前分镜关键帧/视频首帧；')).toBe(true);
    expect(parts[5].startsWith('【商品一致性硬约束】当镜头拉远、景别扩大或商品由局部特写变为全景时，')).toBe(
      true,
    );
  });

  it('carries every DNA line, the camera and action ones included', () => {
    const prompt = buildShotVideoPrompt(
      makeShot({ motionPrompt: '0-6s 推近', referenceShotMapping: mapping }),
    );
    expect(prompt).toContain(
      '从参考视频和参考图中提取的表现 DNA，请把它们作为本镜画面描述的事实基准直接嵌入，不得重新发明或抽象化：\n参考图人物 DNA：米色针织衫\n参考图运镜 DNA：缓推\n参考视频人物动作风格：从容\n保留元素：推近运镜、奶油色调\n迁移逻辑：保留运镜\n\n',
    );
    expect(buildShotVideoPrompt(makeShot({ motionPrompt: '0-6s 推近' }))).not.toContain('参考 DNA');
  });

  it.each([
    [{ categoryGroup: '3c' as const, isWearable: true }, CATEGORY_LINES.wearable],
    [{ categoryGroup: 'wearable' as const }, CATEGORY_LINES.wearable],
    [{ categoryGroup: '3c' as const }, CATEGORY_LINES['3c']],
    [{ categoryGroup: 'beauty' as const }, CATEGORY_LINES.beauty],
    [{}, CATEGORY_LINES.other],
  ])('%o gets its category line', (fields, line) => {
    expect(buildShotVideoPrompt(makeShot(fields)).split('\n\n')[2]).toBe(line);
  });
});

describe('unified audio text', () => {
  it('writes the items in order with the first non-blank key', () => {
    expect(
      buildAudioMasterText({
        script: '脚本',
        ttsFullScript: ' ',
        voice_style: '温柔',
        bgm_style: '钢琴',
        emotion: [' 放松 ', '', '温暖'],
        sound_effects: ['倒水声'],
        audio_consistency_rule: '一首曲子',
      }),
    ).toBe(
      `统一TTS脚本：脚本\n统一TTS音色/语气：温柔\n统一背景音乐：钢琴\nBGM情绪：放松、温暖\n统一音效：倒水声\n一致性规则：一首曲子\n${AUDIO_CONSISTENCY_SENTENCE}`,
    );
    expect(buildAudioMasterText({ ttsStyle: '  ' })).toBe('');
    expect(buildAudioMasterText(null)).toBe('');
  });
});

describe('direction quick shot', () => {
  const bare: VideoDirection = {
    ...VIDEO_DIRECTIONS[0],
    id: 'custom',
    label: '自定义',
    scenePlan: ' ',
    productLocks: [],
  };

  it('without a contract: one timeline over the clip duration', () => {
    const shot = buildDirectionQuickShot(bare, 'abc', 'model-7');
    expect(shot).toMatchObject({
      id: 'direction-virtual-custom',
      index: 1,
      title: '自定义',
      duration: '15',
      shotType: 'direction_quick',
      modelHint: 'model-7',
      status: 'storyboard_done',
      staticPrompt: bare.finalPrompt,
      motionPrompt: '0~15秒：自定义内容推进',
      timelineRoles: [],
      proofStrategy: { purchaseQuestion: bare.goal, visibleProof: '', unsupportedClaims: [] },
      timeline: { start: '0s', end: '15s', duration: '15s' },
      modelRouting: { shotClass: 'C_complex_scene', reason: '方向级快速生成' },
    });
  });

  it('with a contract: its beats, roles and proof, and the direction audio', () => {
    const demo = VIDEO_DIRECTIONS.find((d) => d.id === 'product_demo') as VideoDirection;
    const shot = buildDirectionQuickShot(
      { ...demo, globalTtsStyle: '女声', globalMusicDesc: '钢琴' },
      200,
      'm',
    );
    expect(shot.duration).toBe('120');
    expect(shot.staticPrompt).toBe(
      `${demo.finalPrompt}\n【首帧场景】${demo.scenePlan}\n【商品锁定】${demo.productLocks.join('、')}`,
    );
    expect(shot.motionPrompt).toBe(
      '按以下业务节点连续推进：按真实动作顺序连续完成：操作前状态 → 操作商品 → 可见操作反馈 → 使用结果。每个节点都必须在对应动作、状态变化或商品证据出现时落实。',
    );
    expect(shot.timelineRoles).toEqual(['establish', 'experience', 'proof']);
    expect(shot.proofStrategy).toMatchObject({
      purchaseQuestion: '商品如何操作并产生什么真实反馈',
      visibleProof: '可见操作反馈',
    });
    expect(shot.globalAudioMaster).toBe(
      `统一TTS音色/语气：女声\n统一背景音乐：钢琴\n${AUDIO_CONSISTENCY_SENTENCE}`,
    );
    expect(shot.ttsText).toBe('');
  });
});

describe('reference roles', () => {
  it('numbers two products and a style 0, 1, 2 with weights 1, 1, 0.7', () => {
    expect(buildKeyframeReferenceRoles(['p1', '', 'p2'], ['s1'])).toEqual([
      { url: 'p1', type: 'product', weight: 1, index: 0 },
      { url: 'p2', type: 'product', weight: 1, index: 1 },
      { url: 's1', type: 'style', weight: 0.7, index: 2 },
    ]);
    expect(buildVideoReferenceRoles('k', ['p1'], [])).toEqual([
      { url: 'k', type: 'keyframe', weight: 1 },
      { url: 'p1', type: 'product', weight: 1, index: 0 },
    ]);
  });

  it('needs a product image and a keyframe', () => {
    expect(() => buildKeyframeReferenceRoles([' '], ['s1'])).toThrow('关键帧绘图至少需要一张商品图');
    expect(() => buildVideoReferenceRoles('', ['p1'], [])).toThrow('视频任务缺少关键帧首图');
    expect(() => buildVideoReferenceRoles('k', [], [])).toThrow('关键帧绘图至少需要一张商品图');
  });
});
