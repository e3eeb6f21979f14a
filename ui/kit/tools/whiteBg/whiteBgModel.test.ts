import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { FeatureTemplate } from '@kit/drawing/templateStore';
import { addCustomTemplate, setDefaultTemplate } from '@kit/drawing/templateStore';
import {
  WHITE_BG_BUILTIN_PROMPT,
  composeWhiteBgPrompt,
  isWhiteBgSilentMode,
  resolveWhiteBgPrompt,
  runSilentWhiteBg,
  saveUnsaved,
  toggleWhiteBgSilentMode,
  whiteBgResultOf,
  type PanelResult,
} from './whiteBgModel';

let system: FeatureTemplate[] = [];
vi.mock('@kit/drawing/templateStore', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@kit/drawing/templateStore')>()),
  getSystemTemplates: async () => system,
}));

const sys = (id: string, content: string, isDefault = false): FeatureTemplate => ({
  id,
  featureKey: 'generate_white_bg',
  name: '模板' + id,
  content,
  source: 'system',
  isDefault,
  createdAt: '',
  updatedAt: '',
});

beforeEach(() => {
  localStorage.clear();
  system = [];
});

describe('white-background prompt', () => {
  it('prefers the user default, then the default system template, then the first, then the built-in one', async () => {
    expect(await resolveWhiteBgPrompt()).toEqual({ prompt: WHITE_BG_BUILTIN_PROMPT, source: 'fallback' });
    system = [sys('sys_1', '第一'), sys('sys_2', '默认', true)];
    expect(await resolveWhiteBgPrompt()).toEqual({
      prompt: '默认',
      source: 'system_template',
      templateName: '模板sys_2',
    });
    system = [sys('sys_1', '第一'), sys('sys_2', '')];
    expect(await resolveWhiteBgPrompt()).toMatchObject({ prompt: '第一', source: 'system_template' });
    const own = addCustomTemplate('generate_white_bg', '我的', '我的白底');
    setDefaultTemplate('generate_white_bg', own.id);
    expect(await resolveWhiteBgPrompt()).toEqual({ prompt: '我的白底', source: 'custom_default' });
    setDefaultTemplate('generate_white_bg', 'sys_1');
    expect(await resolveWhiteBgPrompt()).toEqual({ prompt: '第一', source: 'custom_default' });
  });

  it('puts a system prompt before the prompt once', () => {
    expect(composeWhiteBgPrompt('白底', 'SYS')).toBe('SYS\n白底');
    expect(composeWhiteBgPrompt('SYS 白底', 'SYS')).toBe('SYS 白底');
    expect(composeWhiteBgPrompt('  ', '')).toBe(WHITE_BG_BUILTIN_PROMPT);
  });

  it('reads the result as an address or a PNG data URL', () => {
    expect(whiteBgResultOf({ success: true, imageUrls: ['', 'http://r/1.png'] })).toBe('http://r/1.png');
    expect(whiteBgResultOf({ success: true, base64Data: ['QUJD'] })).toBe('data:image/png;base64,QUJD');
    expect(whiteBgResultOf({ success: true, base64Data: ['data:image/png;base64,QQ=='] })).toBe(
      'data:image/png;base64,QQ==',
    );
    expect(() => whiteBgResultOf({ success: false })).toThrow('绘图任务失败');
  });

  it('keeps the silent mode as "true" or "false", anything else off', () => {
    expect(isWhiteBgSilentMode()).toBe(false);
    expect(toggleWhiteBgSilentMode()).toBe(true);
    expect(localStorage.getItem('amq_whitebg_silent_mode')).toBe('true');
    localStorage.setItem('amq_whitebg_silent_mode', 'yes');
    expect(isWhiteBgSilentMode()).toBe(false);
  });
});

describe('white-background runs', () => {
  const images = ['a', 'b', 'c'].map((n) => ({ url: 'http://x/' + n + '.png', name: n + '.png' }));

  it('silent: one failing image of three still saves the other two and says so', async () => {
    const progress: string[] = [];
    const run = await runSilentWhiteBg(
      images,
      'p',
      {
        submitAndWait: async (img) => {
          if (img.name === 'b.png') throw new Error('生成失败');
          return 'http://r/' + img.name;
        },
        save: async (url) => '/shop/素材库/白底图/material_' + url.slice(-5),
      },
      (d, t) => progress.push(d + '/' + t),
    );
    expect(run.message).toBe('静默处理完成：2/3 张已保存到素材库「白底图」');
    expect(run.saved).toHaveLength(2);
    expect(progress).toEqual(['1/3', '2/3', '3/3']);
  });

  it('closing with two of three saved saves only the third, under the saved file name', async () => {
    const results: PanelResult[] = [
      { status: 'done', resultUrl: 'r1', savedName: 'material_1.png' },
      { status: 'done', resultUrl: 'r2', savedName: 'material_2.png' },
      { status: 'done', resultUrl: 'r3' },
      { status: 'failed', errorMessage: 'x' },
    ];
    const save = vi.fn(async (_url: string) => '/shop/素材库/白底图/material_3.png');
    const seen: Array<[number, string]> = [];
    expect(await saveUnsaved(results, save, (i, n) => seen.push([i, n]))).toEqual(['material_3.png']);
    expect(save).toHaveBeenCalledTimes(1);
    expect(save).toHaveBeenCalledWith('r3');
    expect(seen).toEqual([[2, 'material_3.png']]);
    expect(await saveUnsaved(results, save, () => undefined)).toEqual([]);
  });
});
