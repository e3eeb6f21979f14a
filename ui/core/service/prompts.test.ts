import { describe, expect, it } from 'vitest';
import { checkForbiddenWords, FORBIDDEN_WORDS } from './prompts';

describe('checkForbiddenWords', () => {
  it.each([
    ['a word that contains another reports both, in list order', '全网最低价', ['全网', '全网最低价']],
    ['a longer word before its part in the text', '销量第一的好货', ['第一', '销量第一']],
    ['the list order, not the text order', '100%正品，假一赔十', ['假一赔十', '100%正品']],
    ['each word once', '第一第一第一', ['第一']],
    ['no listed word', '轻薄透气的夏季连衣裙', []],
  ])('%s', (_name, text, violations) => {
    expect(checkForbiddenWords(text)).toEqual({
      hasViolations: violations.length > 0,
      violations,
      checkedWords: 50,
    });
  });

  it('an empty or missing text checks nothing', () => {
    for (const text of ['', null, undefined]) {
      expect(checkForbiddenWords(text)).toEqual({ hasViolations: false, violations: [], checkedWords: 0 });
    }
    expect(FORBIDDEN_WORDS).toHaveLength(50);
  });
});
