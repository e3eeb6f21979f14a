// The template pages' pure rules: the "高级配置" boxes shown as JSON and read back, and the preset start.
import { describe, expect, it } from 'vitest';
import { failureText, presetForm, saveFailureText, templateBody, templateForm } from './templateModel';

describe('template editor', () => {
  it('shows the stored fields as indented JSON and sends them parsed', () => {
    const stored = {
      id: 4,
      name: '白底',
      systemPrompt: 's',
      variableSchema: [{ name: 'product_type', type: 'select', options: ['服装', '3C'] }],
      parameterDefaults: { aspect_ratio: '1:1' },
    };
    const form = templateForm(stored, 1);
    expect(form.parameterDefaultsText).toBe('{\n  "aspect_ratio": "1:1"\n}');
    const built = templateBody({ ...form, functionId: 1 });
    expect(built).toEqual({
      body: {
        functionId: 1,
        name: '白底',
        systemPrompt: 's',
        variableSchema: stored.variableSchema,
        parameterDefaults: stored.parameterDefaults,
      },
    });
    expect(templateForm(null, 3)).toMatchObject({
      functionId: 3,
      variableSchemaText: '[]',
      parameterDefaultsText: '{}',
    });
  });

  it.each([
    ['{not json', '[]', '默认参数覆盖（JSON） 不是有效的 JSON'],
    ['[]', '[]', '默认参数覆盖（JSON） 应为对象'],
    ['{}', '{"a":1}', '变量定义（JSON） 应为数组'],
  ])('refuses defaults %s with schema %s', (defaults, schema, error) => {
    expect(templateBody({ name: 'x', parameterDefaultsText: defaults, variableSchemaText: schema })).toEqual({
      error,
    });
  });

  it('words failures with the detail and the status', () => {
    expect(failureText({ response: { data: { detail: '模板不存在' } } })).toBe('操作失败: 模板不存在');
    expect(saveFailureText({ response: { status: 422, data: { detail: 'x' } } })).toBe(
      '保存失败 (422): {"detail":"x"}',
    );
  });

  it('starts a preset with its missing texts empty and 1024 × 1024', () => {
    expect(presetForm(null)).toEqual({ width: 1024, height: 1024, enabled: true });
    expect(presetForm({ name: 'p', enabled: false })).toMatchObject({
      lighting: '',
      width: 1024,
      enabled: false,
    });
  });
});
