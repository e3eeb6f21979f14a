import { describe, expect, it } from 'vitest';
import { DETAIL_STRUCTURE_PRESETS } from '../sets/detailStructurePresets';
import {
  CLASSIC_DETAIL_SUPPLEMENT,
  CLASSIC_DIVERSITY_RULES,
  DIRECTION_TASKS,
  directionDefinition,
  NON_SCENE_ENDING,
  SCENE_ENDING,
  TECH_CATEGORY_RULES,
} from './directionRules';

const { classic, control } = DETAIL_STRUCTURE_PRESETS;
const classicItem = (key: string) => classic.items.find((i) => i.key === key)!;
const count = (text: string, part: string) => text.split(part).length - 1;
const TECH_ONLY = '仅当商品属于家电/3C/电子/精密机械/智能硬件等科技品类时：';

describe('inspiration direction rule tables', () => {
  it('covers the classic directions: tasks and diversity for seventeen, technology for all twenty', () => {
    const guided = ['detail', 'deconstruct', 'trust'];
    const others = classic.items.map((i) => i.key).filter((key) => !guided.includes(key));
    expect(Object.keys(DIRECTION_TASKS).sort()).toEqual([...others].sort());
    expect(Object.keys(CLASSIC_DIVERSITY_RULES).sort()).toEqual([...others].sort());
    expect(Object.keys(TECH_CATEGORY_RULES).sort()).toEqual(classic.items.map((i) => i.key).sort());
    for (const rule of Object.values(TECH_CATEGORY_RULES)) expect(rule.startsWith(TECH_ONLY)).toBe(true);
    for (const rule of Object.values(CLASSIC_DIVERSITY_RULES)) expect(rule).toMatch(/^经典版多样化：/);
    for (const key of ['scene1', 'scene2', 'scene3', 'scene4']) {
      expect(DIRECTION_TASKS[key].endsWith(SCENE_ENDING)).toBe(true);
      expect(CLASSIC_DIVERSITY_RULES[key].endsWith(SCENE_ENDING)).toBe(true);
    }
    expect(DIRECTION_TASKS.overview).not.toContain('规范 — 2026-07-10');
  });

  it('assembles the classic hero from three parts, each with its own opening', () => {
    const definition = directionDefinition(classicItem('hero'), 'classic');
    expect(definition).toBe(
      [DIRECTION_TASKS.hero, TECH_CATEGORY_RULES.hero, CLASSIC_DIVERSITY_RULES.hero].join(' '),
    );
    expect(DIRECTION_TASKS.hero).toMatch(/^【核心：超强视觉冲击力】/);
    expect(TECH_CATEGORY_RULES.hero.slice(TECH_ONLY.length)).toMatch(/^【核心：超强视觉冲击力】/);
    expect(CLASSIC_DIVERSITY_RULES.hero).toMatch(/^经典版多样化：【核心：超强视觉冲击力】/);
    expect(count(definition, '【核心：超强视觉冲击力】')).toBe(3);
  });

  it('uses the guide for detail, deconstruct and trust, with the supplement for detail only', () => {
    const detail = directionDefinition(classicItem('detail'), 'classic');
    expect(detail).toBe(
      `${classicItem('detail').guide} ${TECH_CATEGORY_RULES.detail} ${CLASSIC_DETAIL_SUPPLEMENT}`,
    );
    expect(detail).not.toContain('经典版多样化');
    for (const key of ['deconstruct', 'trust']) {
      expect(directionDefinition(classicItem(key), 'classic')).toBe(
        `${classicItem(key).guide} ${TECH_CATEGORY_RULES[key]}`,
      );
    }
  });

  it('carries the scene ending twice in the scene directions and the non-scene ending twice where listed', () => {
    for (const key of ['scene1', 'scene2', 'scene3', 'scene4']) {
      expect(count(directionDefinition(classicItem(key), 'classic'), SCENE_ENDING)).toBe(2);
    }
    for (const key of ['core', 'instructions', 'package', 'after_sale']) {
      expect(count(directionDefinition(classicItem(key), 'classic'), NON_SCENE_ENDING)).toBe(2);
    }
    expect(count(directionDefinition(classicItem('design'), 'classic'), '规范 — 2026-07-10')).toBe(0);
  });

  it('gives every control direction its guide alone', () => {
    for (const item of control.items) {
      const definition = directionDefinition(item, 'control');
      expect(definition).toBe(item.guide);
      expect(definition).not.toContain(TECH_ONLY);
    }
  });
});
