import { describe, expect, it } from 'vitest';
import { MAIN_IMAGE_POSITIONS } from '@test/setPositions';
import { DIRECTION_TASKS, MAIN_IMAGE_TEMPLATES, POSTER_TEMPLATES } from './positionTexts';

const SHOP = MAIN_IMAGE_POSITIONS;
const POSTER = [
  'poster_brand', 'poster_selling', 'poster_scene', 'poster_material',
  'poster_params', 'poster_promo', 'poster_social', 'poster_creative',
]; // prettier-ignore

describe('main-poster position texts', () => {
  it('has a template and a task line for each of the sixteen positions, in page order', () => {
    expect(Object.keys(MAIN_IMAGE_TEMPLATES)).toEqual(SHOP);
    expect(Object.keys(POSTER_TEMPLATES)).toEqual(POSTER);
    expect(Object.keys(DIRECTION_TASKS)).toEqual([...SHOP, ...POSTER]);
  });

  it('opens every template with its tag and one single goal', () => {
    for (const [key, template] of [
      ...Object.entries(MAIN_IMAGE_TEMPLATES),
      ...Object.entries(POSTER_TEMPLATES),
    ]) {
      expect(template.prompt, key).toMatch(/^【(主图|电商主图|通用海报)·[^】]+】/);
      expect(template.prompt.match(/唯一目标：/g), key).toHaveLength(1);
      expect(template.type, key).not.toBe('');
      expect(template.goal, key).not.toBe('');
    }
    expect(MAIN_IMAGE_TEMPLATES.hero_scene).toMatchObject({
      type: '完整海报图',
      goal: '完整商品与完整海报视觉锚点',
    });
    expect(MAIN_IMAGE_TEMPLATES.hero_scene.prompt).toMatch(/^【主图·完整海报图】唯一目标：/);
    expect(MAIN_IMAGE_TEMPLATES.function.prompt).toMatch(/^【电商主图·扩展项：功能发生瞬间】/);
    expect(POSTER_TEMPLATES.poster_params).toMatchObject({ type: '参数', goal: '清晰表达规格参数' });
    for (const key of POSTER) expect(POSTER_TEMPLATES[key].prompt, key).toContain('户外大画幅');
  });

  it('writes the task lines in the shape the analysis prompt expects', () => {
    for (const key of SHOP.slice(0, 5)) expect(DIRECTION_TASKS[key], key).toMatch(/^承担.+任务：/);
    for (const key of SHOP.slice(5)) expect(DIRECTION_TASKS[key], key).toMatch(/^扩展主图：/);
    for (const key of POSTER) {
      expect(DIRECTION_TASKS[key], key).toContain('只消费');
      expect(DIRECTION_TASKS[key], key).toContain('视觉焦点=');
    }
  });
});
