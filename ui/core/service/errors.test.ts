// The failure text of errors that are not read as a service reply, in each of the variants pages use.
import { describe, expect, it } from 'vitest';
import { errorMessageText, type MessageTextOptions } from './errors';

/** A failed request as the client rejects it: an Error with the reply attached. */
const replied = (detail: unknown, message: string) =>
  Object.assign(new Error(message), { response: { status: 400, data: { detail } } });

describe('errorMessageText', () => {
  it.each<[string, unknown, MessageTextOptions, string]>([
    ["an Error's message", new Error('磁盘已满'), {}, '磁盘已满'],
    ['an Error without a message', new Error(''), {}, '回退'],
    ['a thrown text', '目录不存在', {}, '目录不存在'],
    ['a thrown text, texts not shown', '目录不存在', { strings: false }, '回退'],
    ['an empty thrown text', '', {}, '回退'],
    ['a plain object with a message', { message: '写入失败' }, {}, '回退'],
    ['a plain object, objects read', { message: '写入失败' }, { objects: true }, '写入失败'],
    ['a plain object without a text message, objects read', { message: 3 }, { objects: true }, '回退'],
    ['a number', 42, {}, '回退'],
    ['a number read as its text', 42, { other: 'string' }, '42'],
    ['nothing thrown, read as text', undefined, { other: 'string' }, '回退'],
    [
      'a reply, detail not read',
      replied('Not Found', '服务中没有找到请求的内容'),
      {},
      '服务中没有找到请求的内容',
    ],
    ['a reply, text detail read as it is', replied('Not Found', 'x'), { detail: 'text' }, 'Not Found'],
    [
      'a reply, a non-text detail with text details only',
      replied(404, '请求失败'),
      { detail: 'text' },
      '请求失败',
    ],
    ['a reply, any detail as its text', replied(404, '请求失败'), { detail: 'any' }, '404'],
    ['a reply with an empty detail', replied('', '请求失败'), { detail: 'any' }, '请求失败'],
  ])('%s', (_name, error, options, text) => {
    expect(errorMessageText(error, '回退', options)).toBe(text);
  });

  it("falls back to '' when no fallback is given", () => {
    expect(errorMessageText(null)).toBe('');
    expect(errorMessageText(new Error(''))).toBe('');
  });
});
