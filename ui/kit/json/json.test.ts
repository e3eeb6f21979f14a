// @vitest-environment node
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import {
  afterStructuredMarker,
  balanceBrackets,
  balancedObjectSlices,
  closeArraysBeforeKeys,
  closeOpenBrackets,
  codeFenceBlocks,
  escapeStrayQuotes,
  findFirstJsonObject,
  findLargestJsonObject,
  parseAnalysisJson,
  parseTolerantJson,
  removeTrailingCommas,
  repairListSlips,
  stripCodeFence,
  stripThinkBlocks,
  swapSingleQuotes,
} from './index';

interface DamagedAnswer {
  name: string;
  reader?: string;
  answer: string;
  expected: unknown;
}

const fixture = JSON.parse(
  readFileSync(resolve(__dirname, '../../../tests/fixtures/damaged-answers.json'), 'utf8'),
) as { rows: DamagedAnswer[] };

const parsedOrNull = (text: string | null) => (text === null ? null : JSON.parse(text));

// Readers of this module by the name a fixture row gives; rows of other readers belong to other suites.
const READERS: Record<string, (answer: string) => unknown> = {
  parseAnalysisJson: (a) => parsedOrNull(parseAnalysisJson(a)),
  'parseAnalysisJson:noThink': (a) => parsedOrNull(parseAnalysisJson(stripThinkBlocks(a))),
  parseTolerantJson: (a) => {
    try {
      return parseTolerantJson(a);
    } catch {
      return null;
    }
  },
};

describe('damaged answers', () => {
  const rows = fixture.rows.filter((r) => (r.reader ?? 'parseAnalysisJson') in READERS);

  it.each(rows.map((r) => [r.name, r] as const))('%s', (_name, row) => {
    expect(READERS[row.reader ?? 'parseAnalysisJson'](row.answer)).toEqual(row.expected);
  });

  it('returns compact JSON text, not an object', () => {
    expect(parseAnalysisJson('前言 { "a" : [1, 2] } 后记')).toBe('{"a":[1,2]}');
    expect(parseAnalysisJson('')).toBeNull();
    expect(parseAnalysisJson(null)).toBeNull();
  });
});

describe('parseTolerantJson', () => {
  it('fails with one message when nothing is read', () => {
    for (const text of ['', '无', '{"a":', '{}x{'])
      expect(() => parseTolerantJson(text)).toThrow(/^分析结果不是有效 JSON$/);
  });

  it('keeps a key named like an object property as data', () => {
    expect(
      Object.getPrototypeOf(parseTolerantJson('x {"__proto__":{"p":1},"constructor":2} {"toString":3}')),
    ).toBe(Object.prototype);
    expect(parseTolerantJson('x {"constructor":2} {"toString":3}')).toEqual({ constructor: 2, toString: 3 });
  });
});

// Each repair with the texts it is given and what it makes of them.
const REPAIRS: Array<[(text: string) => string, Array<[string, string, string]>]> = [
  [
    repairListSlips,
    [
      ['a lost {" before name', '[{"name":"a"},name":"b"}]', '[{"name":"a"},{"name":"b"}]'],
      ['only before the key name', '[{"id":1},id":2}]', '[{"id":1},id":2}]'],
      ['a dangling "," before "}"', '{"a":"x","  }', '{"a":"x"  }'],
    ],
  ],
  [
    balanceBrackets,
    [
      ['a list closed with "}"', '{"a":[{"x":1}}', '{"a":[{"x":1}]}'],
      ['an object closed with "]"', '[{"x":1]', '[{"x":1}]'],
      ['open brackets closed innermost first', '{"a":[1,{"b":2', '{"a":[1,{"b":2}]}'],
      ['brackets inside strings are copied', '{"a":"]}["', '{"a":"]}["}'],
      ['a closer with nothing open is copied', '}{"a":1}', '}{"a":1}'],
    ],
  ],
  [
    closeArraysBeforeKeys,
    [
      ['a list left open before the next key', '{"a":[{"x":1}, "b":2}', '{"a":[{"x":1}], "b":2}'],
      ['the next list entry is no key', '{"a":[{"x":1},{"y":2}]}', '{"a":[{"x":1},{"y":2}]}'],
      ['a string entry after the object is no key', '{"a":[{"x":1},"y"]}', '{"a":[{"x":1},"y"]}'],
      ['open brackets closed at the end', '{"a":[{"x":1}', '{"a":[{"x":1}]}'],
    ],
  ],
  [
    escapeStrayQuotes,
    [
      ['inner quotes escaped', '{"t":"标题"新品"上市"}', '{"t":"标题\\"新品\\"上市"}'],
      [
        'a quote before ":" , "}" , "]" or the end ends the string',
        '{"a" : ["x" ] , "b":"y"',
        '{"a" : ["x" ] , "b":"y"',
      ],
      ['escapes inside strings are kept', '{"a":"x\\"y"}', '{"a":"x\\"y"}'],
      // Two backslashes are one escaped backslash: the quote after them is a real one (here a stray).
      ['a quote after an even run of backslashes', '{"a":"x\\\\"y"}', '{"a":"x\\\\\\"y"}'],
      ['a quote after an odd run of backslashes', '{"a":"x\\\\\\"y"}', '{"a":"x\\\\\\"y"}'],
      ['a value that is only backslashes', '{"a":"\\\\","b":"\\""}', '{"a":"\\\\","b":"\\""}'],
    ],
  ],
  [
    removeTrailingCommas,
    [
      ['before "}" and "]"', '{"a":[1,2 , ],\n}', '{"a":[1,2  ]\n}'],
      ['inside strings kept', '{"a":",}",}', '{"a":",}"}'],
      ['ordinary commas kept', '[1,2]', '[1,2]'],
    ],
  ],
  [
    swapSingleQuotes,
    [
      ['keys and values', "{'a': 'x', 'b': ['y']}", '{"a": "x", "b": ["y"]}'],
      ['an apostrophe inside a value', "{'a': 'it's ok'}", '{"a": "it\'s ok"}'],
      ['double quotes inside a single-quoted value', "{'a': 'say \"hi\"'}", '{"a": "say \\"hi\\""}'],
      ['an escaped single quote', "{'a': 'it\\'s'}", '{"a": "it\'s"}'],
      ['apostrophes in double-quoted strings and prose', 'It\'s: {"a": "it\'s"}', 'It\'s: {"a": "it\'s"}'],
    ],
  ],
];

describe.each(REPAIRS.map(([repair, cases]) => ({ name: repair.name, repair, cases })))(
  'repair $name',
  ({ repair, cases }) => {
    it.each(cases)('%s', (_n, input, output) => {
      expect(repair(input)).toBe(output);
    });
  },
);

describe('scans', () => {
  it('finds the first balanced object, strings and escapes honoured', () => {
    expect(findFirstJsonObject('x {"a":"}{","b":{"c":1}} {"d":2}')).toBe('{"a":"}{","b":{"c":1}}');
    expect(findFirstJsonObject('{"a":"\\"}"}')).toBe('{"a":"\\"}"}');
    expect(findFirstJsonObject('{"a":1')).toBeNull();
    expect(findFirstJsonObject('no object')).toBeNull();
    // A backslash outside a string skips the next character when asked.
    expect(findFirstJsonObject('{\\}}', 0, true)).toBe('{\\}}');
    expect(findFirstJsonObject('{\\}}')).toBe('{\\}');
  });

  it('lists every "{" with its balanced slice', () => {
    expect([...balancedObjectSlices('{"a":{"b":1}} {')].map((s) => s.slice)).toEqual([
      '{"a":{"b":1}}',
      '{"b":1}',
    ]);
  });

  it('finds the largest object, unwrapping STRUCTURED_DATA', () => {
    expect(findLargestJsonObject('{"a":1} {"a":1,"b":2} {"c":3,"d":4}')).toEqual({ a: 1, b: 2 });
    expect(findLargestJsonObject('{"STRUCTURED_DATA":{"x":1},"y":2}')).toEqual({ x: 1 });
    expect(findLargestJsonObject('{"STRUCTURED_DATA":[1]}')).toEqual({ STRUCTURED_DATA: [1] });
    expect(findLargestJsonObject('{"a":}')).toBeNull();
  });

  it.each([
    ['{"a":[1,{"b":"x', '}]}'],
    ['{"a":[1]}', ''],
    ['{"a":"]"', '}'],
    ['{"a":[}', ']}'],
  ])('closeOpenBrackets(%s) is %s', (input, closers) => {
    expect(closeOpenBrackets(input)).toBe(closers);
  });
});

describe('wrappers', () => {
  it('strips a leading and a trailing code fence', () => {
    expect(stripCodeFence('  ```JSON\n{"a":1}\n```  ')).toBe('{"a":1}');
    expect(stripCodeFence('```\n{"a":1}```')).toBe('{"a":1}');
    expect(stripCodeFence('{"a":"```"}')).toBe('{"a":"```"}');
  });

  it('lists the fenced blocks', () => {
    expect(codeFenceBlocks('a\n```json\n{"a":1}\n```\nb\n```\n{"b":2}```')).toEqual(['{"a":1}\n', '{"b":2}']);
  });

  it('removes think blocks', () => {
    expect(stripThinkBlocks('<think>x {"a":1}</think>答：<think>\n</think>{"b":2}')).toBe('答：{"b":2}');
  });

  it.each([
    ['前言【STRUCTURED_DATA】{"a":1}', '{"a":1}'],
    ['前言【 structured_data 】\n{"a":1}', '\n{"a":1}'],
    ['STRUCTURED_DATA: {"a":1}', ': {"a":1}'],
  ])('the text after the marker of %s', (input, after) => {
    expect(afterStructuredMarker(input)).toBe(after);
  });

  it('gives null without a marker', () => {
    expect(afterStructuredMarker('{"a":1}')).toBeNull();
  });
});
