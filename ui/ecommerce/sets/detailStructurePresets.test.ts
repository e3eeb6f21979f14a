import { describe, expect, it } from 'vitest';
import { DEFAULT_DETAIL_PRESET_ID, DETAIL_STRUCTURE_PRESETS } from './detailStructurePresets';
import { LAYOUT_POLICIES } from './setLayoutPlan';

const { classic, control, super: superPreset } = DETAIL_STRUCTURE_PRESETS;
const TITLE_RULE = '每张图带一个极简标题（3-6字），从分析结果文案策略中提取。';
const keysOf = (preset: typeof classic) => preset.items.map((i) => i.key);
const labelOf = (preset: typeof classic, key: string) => preset.items.find((i) => i.key === key)?.uiLabel;

describe('detail-set presets', () => {
  it('holds the three structures by id, classic first and by default', () => {
    expect(Object.keys(DETAIL_STRUCTURE_PRESETS)).toEqual(['classic', 'control', 'super']);
    expect(DEFAULT_DETAIL_PRESET_ID).toBe('classic');
    for (const [id, preset] of Object.entries(DETAIL_STRUCTURE_PRESETS)) expect(preset.id).toBe(id);
    expect([classic.label, control.label, superPreset.label]).toEqual(['经典版', '专业版', '超能详情']);
  });

  it('has twenty distinct keys per structure, with templates for classic and control only', () => {
    for (const preset of Object.values(DETAIL_STRUCTURE_PRESETS)) {
      expect(preset.items).toHaveLength(20);
      expect(new Set(keysOf(preset)).size).toBe(20);
    }
    expect(Object.keys(classic.templates).sort()).toEqual(keysOf(classic).sort());
    expect(Object.keys(control.templates).sort()).toEqual(keysOf(control).sort());
    expect(superPreset.templates).toEqual({});
  });

  it('orders classic and control alike but for detail and deconstruct, with the same analysis keys', () => {
    expect(keysOf(classic).slice(9, 12)).toEqual(['deconstruct', 'value', 'detail']);
    expect(keysOf(control).slice(10, 12)).toEqual(['detail', 'deconstruct']);
    const analysis = (preset: typeof classic) =>
      Object.fromEntries(preset.items.map((i) => [i.key, i.analysisKey]));
    expect(analysis(control)).toEqual(analysis(classic));
    expect(keysOf(superPreset).slice(0, 6)).toEqual([
      'kv',
      'scene',
      'scene_b',
      'scene_c',
      'scene_d',
      'annotation',
    ]);
    expect(classic.items[0].analysisKey).toBe('hero_keyvisual');
    expect(superPreset.items[0].analysisKey).toBe('hero_keyvisual');
  });

  it('labels the differing directions per structure', () => {
    expect([labelOf(classic, 'value'), labelOf(control, 'value')]).toEqual(['性价比', '功能价值']);
    expect([labelOf(classic, 'effect1'), labelOf(classic, 'effect2')]).toEqual(['用户体验1', '用户体验2']);
    expect([labelOf(control, 'effect1'), labelOf(control, 'effect2')]).toEqual(['功效1', '功效2']);
    expect(classic.templates.trust.goal).toBe('让消费者相信"值得买、用得放心"');
    expect(control.templates.effect2.goal).toBe('模拟真实顾客日常反馈，建立"产品已融入生活"的信任');
  });

  it('keeps guides and templates within their sizes and shapes', () => {
    for (const preset of Object.values(DETAIL_STRUCTURE_PRESETS)) {
      const limit = preset.id === 'super' ? 190 : 700;
      preset.items.forEach((item, index) => {
        expect(item.guide.length, item.key).toBeGreaterThanOrEqual(35);
        expect(item.guide.length, item.key).toBeLessThanOrEqual(limit);
        expect(item.guide, item.key).toMatch(/；只消费.+；视觉焦点=.+；.*避开.+。$/);
        if (preset.id === 'control') expect(item.guide, item.key).toMatch(new RegExp(`^第${index + 1}屏`));
      });
      for (const [key, template] of Object.entries(preset.templates)) {
        expect(template.prompt.length, key).toBeGreaterThanOrEqual(130);
        expect(template.prompt.length, key).toBeLessThanOrEqual(690);
        expect(template.prompt, key).toContain('唯一目标：');
        expect(template.prompt, key).toContain('若有风格图');
        expect(template.prompt, key).toContain('禁止');
      }
    }
    for (const item of classic.items) {
      if (item.key !== 'trust') expect(classic.templates[item.key].prompt, item.key).toMatch(/^只生成/);
    }
    expect(superPreset.items.find((i) => i.key === 'annotation')?.guide).toBe(
      '标注结构页；只消费可见外观部件/结构关系/操作触点；视觉焦点=清晰标注；避开材质微距和参数表。',
    );
  });

  it('ends exactly the listed templates with the title rule', () => {
    const titled = (preset: typeof classic) =>
      keysOf(preset).filter((key) => preset.templates[key].prompt.endsWith(TITLE_RULE));
    expect(titled(classic)).toEqual([
      'scene1', 'scene2', 'scene3', 'scene4', 'core', 'design', 'material_craft', 'value',
      'compare', 'trust', 'params', 'instructions', 'package', 'after_sale',
    ]); // prettier-ignore
    expect(titled(control)).toEqual([
      'overview', 'scene1', 'scene3', 'scene4', 'material_craft', 'compare',
      'effect1', 'effect2', 'trust', 'params', 'package',
    ]); // prettier-ignore
  });

  it('carries the rules the analysis and the drawing depend on', () => {
    expect(classic.templates.trust).toBe(control.templates.trust);
    const trust = classic.templates.trust.prompt;
    expect(trust).toMatch(/^生成第16屏信任背书（信用背书页）。竖版淘宝详情页比例（790x1200）。/);
    for (const section of [
      '【页面目标】',
      '【可信线索 — 从以下6项中选3-5项作视觉模块，统一模块化布局】',
      '【呈现形式】',
      '【画面策略】',
      '【硬约束】',
      '【文字要求】',
    ]) {
      expect(trust).toContain(section);
    }
    expect(trust.split('\n').filter((line) => line.startsWith('- '))).toHaveLength(7);

    expect(classic.templates.hero.prompt).toContain('主标题4-10字+副标题8-18字+可选辅助短句');
    expect(control.templates.hero.prompt).toContain('主标题4-10字+副标题8-18字+可选短句');
    for (const key of ['effect1', 'effect2']) {
      expect(classic.templates[key].prompt).toContain(
        '图片上可添加一个简单业余的说明文字（描述方式类似随手说明，文字内容贴合画面自定，且必须使用所选输出语言书写）',
      );
    }
    for (const preset of [classic, control]) {
      const guide = (key: string) => preset.items.find((i) => i.key === key)!.guide;
      for (const key of ['design', 'material_craft']) {
        expect(guide(key)).toContain(
          '可选择主图+圆切副图、左右证据分栏、局部放大框或不等分细节区，副图数量和分布由套图布局计划决定',
        );
      }
      expect(guide('deconstruct')).toContain('【铁律：禁止出现任何完整的商品图】');
      expect(guide('detail')).toContain('【铁律：禁止出现完整商品图】');
      for (const key of ['scene1', 'scene2', 'scene3', 'scene4']) expect(guide(key)).toContain('硬区分');
    }
    for (const key of ['core', 'value', 'trust', 'params']) {
      expect(control.items.find((i) => i.key === key)!.guide).toMatch(
        /【构图-上下分段】compositionSuggestion必须采用上下分段：.+。$/,
      );
    }
  });

  it('writes the super boundary rules as a title and ten rules', () => {
    const lines = superPreset.boundaryRules.split('\n');
    expect(lines[0]).toBe('【超能详情全局高级感与方向边界】');
    expect(lines.slice(1)).toHaveLength(10);
    for (const line of lines.slice(1)) expect(line).toMatch(/^- \S/);
    expect(lines[4]).toBe('- 首屏KV：只做第一眼品牌主视觉，不做参数、步骤、对比、售后、包装、细节标注。');
  });

  it('names layout-managed directions by the ids the layout plan knows', () => {
    const managed = ['overview', 'core', 'design', 'material_craft', 'deconstruct', 'detail', 'value', 'compare',
      'trust', 'params', 'instructions', 'package', 'after_sale']; // prettier-ignore
    for (const key of managed) {
      expect(keysOf(classic)).toContain(key);
      expect(LAYOUT_POLICIES[key]?.managed).toBe(true);
    }
  });
});
