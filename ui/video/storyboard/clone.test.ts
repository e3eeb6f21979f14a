// @vitest-environment node
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it, vi } from 'vitest';
import { parseCloneDirection, parseCloneShots } from './clone';
import { buildAudioMasterText } from './shotPrompts';

const answer = (name: string) =>
  readFileSync(resolve(__dirname, '../../../tests/fixtures/storyboard', name), 'utf8');
const SET = 'clone_style_product_showcase-clone_style_product_showcase_A';

describe('parseCloneDirection', () => {
  it('reads the one clone direction with its ids and audio plan', () => {
    const r = parseCloneDirection(answer('clone-intact.txt'));
    expect([r.activeDirectionId, r.activeSetId, r.enabledDirectionIds]).toEqual([
      'clone_style_product_showcase',
      SET,
      ['clone_style_product_showcase'],
    ]);
    expect(r.directions[0]).toMatchObject({
      label: '居家慢时光',
      goal: '迁移参考视频的居家慢节奏，展示保温杯',
      narrativeArc: ['坐下', '倒水', '享受'],
      shotCountRange: [1, 12],
      staticFrameRules: ['保留推近运镜与奶油色调'],
      cameraPlan: '保留推近运镜与奶油色调',
      rhythmPlan: '坐下 → 倒水 → 享受',
      scenePlan: '居家慢时光',
      productLocks: ['雾白杯身', 'LOGO'],
      avoidRules: ['改变弹盖结构'],
      adCopy: '慢下来，喝口热水。',
      globalMusicDesc: '轻柔吉他',
      backgroundAudio: '轻柔吉他',
      finalPrompt:
        '居家慢时光\n迁移参考视频的居家慢节奏，展示保温杯\n保留推近运镜与奶油色调\n坐下 → 倒水 → 享受',
      enabled: true,
    });
    expect(r.globalAudioPlan).toEqual({
      ttsFullScript: '慢下来，喝口热水。',
      ttsStyle: '温柔女声',
      ttsLoudness: '',
      voiceConsistency: '',
      backgroundMusic: '轻柔吉他',
      musicTempo: '',
      mixingRule: '',
      musicEmotion: '放松、温暖',
      soundEffects: '倒水声',
      soundConsistencyRule: '',
    });
  });

  it('falls back to default ids and label for an empty answer object', () => {
    const r = parseCloneDirection('{"note":"无"}');
    expect([r.activeSetId, r.directions[0].label, r.globalAudioPlan]).toEqual([
      'clone_direction_1-set1',
      '视频复刻方向 1',
      undefined,
    ]);
  });
});

describe('parseCloneShots', () => {
  it('reads the shots, cleaning a label out of the motion prompt', () => {
    const shots = parseCloneShots(answer('clone-intact.txt'));
    expect(shots.map((s) => [s.id, s.index, s.title, s.duration])).toEqual([
      [`${SET}-shot_01`, 1, '落座', '12'],
      [`${SET}-shot_02`, 2, '品饮', '8'],
    ]);
    expect(shots[0]).toMatchObject({
      motionPrompt: '缓慢推近\n0-5s 女性模特坐进沙发，手持保温杯\n5-12s 按下弹盖，热气升起',
      staticPrompt: '明亮客厅里，女性模特身穿米色针织衫，手持雾白保温杯，落座。',
      shotType: '产品镜头',
      directionGoal: '落座的动作迁移',
      visualStyleStrategy: '奶油色居家',
      lightingStrategy: '侧逆光',
      cameraStrategy: '参考视频同款缓推',
      categoryGroup: 'other',
      globalAudioMaster: buildAudioMasterText(JSON.parse(answer('clone-intact.txt')).globalAudioPlan),
      timeline: { start: '00:00', end: '00:12', duration: '12', transition: '动作衔接' },
      modelRouting: { shotClass: 'B_human_interaction', reason: '人物与商品互动' },
      status: 'draft',
    });
    expect(shots[0].timelineStrategy).toBe(
      [
        '0-12s 对应参考片段',
        '复刻时长/映射约束：',
        '原视频片段：0-12，时长 12s。',
        '原构图：三分法中景',
        '原运镜：缓慢推近',
        '人物动作风格：从容自然',
        '原场景风格：明亮客厅',
        '原人物/动作风格：米色针织衫、低马尾、坐姿',
        '原光影风格：侧逆光',
        '原色彩质感：奶油色调',
        '主题作用：建立生活感',
        '保留元素：推近运镜、奶油色调',
        '改写元素：原视频的水壶替换为保温杯',
        '迁移逻辑：保留运镜与节奏，替换商品',
        '时长计划：参考总时长 20s，新分镜总时长 20s。',
      ].join('\n'),
    );
  });

  it('fails on a motion prompt without a time range, naming the shot', () => {
    expect(() => parseCloneShots(answer('clone-no-time-range.txt'))).toThrow(
      '分镜「落座」动态提示词缺少可执行时间轴（如 0-2s、2-6s），请重新分解成可直接图生视频的自然语言',
    );
    expect(() => parseCloneShots('{"shots":[{"说明":"无"}]}')).toThrow('分析结果中没有可用分镜 shots');
  });

  it('drops twin shots', () => {
    const info = vi.spyOn(console, 'info').mockImplementation(() => {});
    expect(parseCloneShots(answer('clone-twins.txt')).map((s) => s.id)).toEqual([`${SET}-shot_01`]);
    expect(info).toHaveBeenCalledWith(`[ImageToVideo] 丢弃完全重复分镜 id=${SET}-shot_01 title=落座`);
    info.mockRestore();
  });

  it('joins a 12 s reference told in three 4 s shots into one shot', () => {
    const shots = parseCloneShots(answer('clone-12s-three-shots.txt'));
    expect(shots.map((s) => [s.id, s.title, s.duration, s.motionPrompt, s.ttsText])).toEqual([
      [
        `${SET}-shot_01`,
        '落座｜开盖｜品饮',
        '12',
        '0-4s 女性模特坐进沙发\n4-8s 按下弹盖，热气升起\n8~12s 举杯微笑',
        '落座的口播\n开盖的口播\n品饮的口播',
      ],
    ]);
  });

  it('reads top-level shots under the prefix "clone" and normalises against 30 s without a reference length', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const shots = parseCloneShots(
      JSON.stringify({
        镜头列表: [
          { 说明: '以下为分镜' },
          { 标题: '开场', 时长: '20秒', 静态提示词: '客厅', 动态提示词: '0-20s 推近' },
        ],
        productAnalysis: { isWearable: 'true' },
      }),
    );
    expect(shots.map((s) => [s.id, s.title, s.duration, s.isWearable, s.categoryGroup])).toEqual([
      ['clone-shot_01', '开场', '15', true, 'wearable'],
    ]);
    expect(warn).not.toHaveBeenCalled();
    warn.mockRestore();
  });
});
