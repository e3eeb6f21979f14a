// The model editor's payload and starts: masked keys dropped, JSON boxes parsed or refused, capabilities
// checked, parameter definitions labelled and built, copies and suggestions filled, and no console line
// that holds a key.
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  appliesTo,
  buildParamDefinition,
  buildPayload,
  capabilityError,
  formFromCopy,
  formFromRecord,
  formFromSuggestion,
  logPayload,
  paramLabel,
  withParam,
} from './editorPayload';

const base = { model_name: 'm', display_name: 'M', provider: 'p', model_type: 'drawing' };

afterEach(() => vi.restoreAllMocks());

describe('payload', () => {
  it.each([
    ['****', undefined],
    ['sk-a****bcde', undefined],
    ['ab•cd', undefined],
    ['', undefined],
    ['sk-typed-new', 'sk-typed-new'],
  ])('a key box holding %j sends %j', (key, sent) => {
    const r = buildPayload({ ...base, api_key: key });
    expect(r.payload?.api_key).toBe(sent);
    expect('api_key' in (r.payload ?? {})).toBe(sent !== undefined);
  });

  it('parses the JSON boxes, leaves out empty ones and an empty or invalid result query, refuses bad mapping', () => {
    const ok = buildPayload({
      ...base,
      request_mapping: '{"prompt": "prompt"}',
      response_mapping: '',
      api_headers: '{\n  "Authorization": "Bearer {{apiKey}}"\n}',
      example_payload: '{}',
      result_query_config: '{}',
    }).payload!;
    expect(ok.request_mapping).toEqual({ prompt: 'prompt' });
    expect(ok.api_headers).toEqual({ Authorization: 'Bearer {{apiKey}}' });
    expect(ok.example_payload).toEqual({});
    expect(ok).not.toHaveProperty('response_mapping');
    expect(ok).not.toHaveProperty('result_query_config');
    for (const text of ['', 'not json', '{}']) {
      expect(buildPayload({ ...base, result_query_config: text }).payload).not.toHaveProperty(
        'result_query_config',
      );
    }
    expect(
      buildPayload({ ...base, result_query_config: '{"endpoint": "/q"}' }).payload!.result_query_config,
    ).toEqual({
      endpoint: '/q',
    });
    const bad = buildPayload({ ...base, request_mapping: '{prompt' });
    expect(bad.payload).toBeUndefined();
    expect(bad.error).toMatch(/^操作失败: /);
  });

  it('labels parameters without one: the known name, else the name; an empty name gets "参数"', () => {
    const defs = [
      { name: 'aspect_ratio' },
      { name: 'seed' },
      { name: '' },
      { name: 'prompt', label: '描述' },
    ];
    expect(
      buildPayload({ ...base, param_definitions: defs }).payload!.param_definitions.map((d: any) => d.label),
    ).toEqual(['尺寸比例', 'seed', '参数', '描述']);
    expect(paramLabel({ name: 'aspect_ratio' })).not.toBe('参数');
  });

  it('blocks unknown capability tags and lets aliases pass', () => {
    expect(capabilityError(['video_analysis', 'text2img'])).toBeNull();
    expect(capabilityError(['text2img', 'teleport', 'fly'])).toBe(
      '能力标签存在未知项，无法保存：teleport、fly。请从规范词表选择或使用兼容别名（如 video_analysis/text2img）。',
    );
  });

  it('logs neither the key nor a header value', () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => undefined);
    const { payload } = buildPayload({
      ...base,
      api_key: 'sk-secret-typed',
      api_headers: '{"Authorization": "Bearer sk-in-header"}',
    });
    logPayload(payload!);
    const lines = log.mock.calls.map((c) => c.map(String).join(' '));
    expect(lines[0]).toMatch(/^\[DEBUG\] Submit payload:/);
    expect(lines[1]).toMatch(/^\[DEBUG\] Field names:/);
    expect(lines.join('\n')).not.toMatch(/sk-secret-typed|sk-in-header/);
    expect(lines[0]).toContain('"Authorization": "***"');
  });
});

describe('starts', () => {
  const record = {
    id: 5,
    created_at: 't',
    updated_at: 't',
    model_name: 'banana',
    display_name: 'Banana',
    is_default: true,
    api_key: 'sk-b****1234',
    api_headers: { Authorization: 'Bearer {{apiKey}}' },
    param_definitions: [{ name: 'prompt' }, { name: 'aspect_ratio' }, { name: 'count' }],
  };

  it('an edit shows objects as indented JSON, "{}" when absent, billing mode param by default', () => {
    const f = formFromRecord(record);
    expect(f.api_headers).toBe('{\n  "Authorization": "Bearer {{apiKey}}"\n}');
    expect(f.request_mapping).toBe('{}');
    expect(f.billing_mode).toBe('param');
    expect(f.capabilities).toEqual([]);
  });

  it('a copy is renamed, not default, without id or times, with an empty key box; a fourth parameter keeps four', () => {
    const f = formFromCopy(record);
    expect(f).toMatchObject({
      model_name: 'banana-copy',
      display_name: 'Banana (复制)',
      is_default: false,
      api_key: '',
    });
    expect(f).not.toHaveProperty('id');
    expect(f).not.toHaveProperty('created_at');
    const four = withParam(f.param_definitions, { name: 'seed', label: '种子' }, null);
    expect(four.map((d) => d.name)).toEqual(['prompt', 'aspect_ratio', 'count', 'seed']);
    expect(buildPayload({ ...f, param_definitions: four }).payload!.param_definitions).toHaveLength(4);
    expect(withParam(four, { name: 'p2' }, 0).map((d) => d.name)).toEqual([
      'p2',
      'aspect_ratio',
      'count',
      'seed',
    ]);
  });

  it('a suggestion shows its headers object as text and sends it back as the same object', () => {
    const headers = { Authorization: 'Bearer {{apiKey}}', 'Content-Type': 'application/json' };
    const f = formFromSuggestion({ ...base, api_headers: headers, url_accessible: true });
    expect(f).toMatchObject({ api_method: 'POST', billing_mode: 'per_call', example_payload: '{}' });
    expect(f).not.toHaveProperty('url_accessible');
    expect(typeof f.api_headers).toBe('string');
    expect(buildPayload(f).payload!.api_headers).toEqual(headers);
  });
});

describe('parameter form', () => {
  it('leaves an empty min out, keeps numbers for the set ones, and refuses bad option or schema JSON', () => {
    const r = buildParamDefinition({
      name: 'steps',
      label: '步数',
      type: 'number',
      min: '',
      max: '50',
      step: 1,
    });
    expect(r).toEqual({
      def: {
        name: 'steps',
        label: '步数',
        type: 'number',
        required: false,
        supported: true,
        max: 50,
        step: 1,
      },
    });
    expect(buildParamDefinition({ name: 'r', label: 'R', type: 'enum', options_json: '[{' })).toEqual({
      error: 'options_json 格式错误，请检查 JSON 语法',
    });
    expect(buildParamDefinition({ name: 'j', label: 'J', type: 'json', json_schema: '{' })).toEqual({
      error: 'json_schema 格式错误，请检查 JSON 语法',
    });
    expect(
      buildParamDefinition({ name: 'f', label: 'F', type: 'file', accept: 'image/*', supported: false }),
    ).toMatchObject({
      def: { accept: 'image/*', supported: false },
    });
  });

  it('names the models a parameter applies to unless it applies to all', () => {
    expect(appliesTo({ supported_by: ['a', 'b'] })).toBe('适用: a, b');
    expect(appliesTo({ supported_by: ['*', 'a'] })).toBeNull();
    expect(appliesTo({})).toBeNull();
  });
});
