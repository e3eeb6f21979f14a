import { afterEach, describe, expect, it, vi } from 'vitest';
import { openPath, openPathFailureText } from './commands';

describe('open_path failures read in Chinese', () => {
  afterEach(() => {
    delete (window as { __AMBERMOOR_IPC__?: unknown }).__AMBERMOOR_IPC__;
  });

  it.each([
    ['failed to open path: no handler', '打开文件位置失败：本机没有可以打开该位置的文件管理器'],
    [
      'open_path target does not exist: input=/a; normalized=/a; resolved=/a',
      '打开文件位置失败：该位置已不存在',
    ],
    ['创建目录失败: 权限不足', '创建目录失败: 权限不足'],
  ])('%s', (hostText, shown) => {
    expect(openPathFailureText(hostText)).toBe(shown);
  });

  it('rejects with the Chinese text and keeps the host text as the cause', async () => {
    const invoke = vi.fn().mockRejectedValue('failed to open path: no handler');
    (window as { __AMBERMOOR_IPC__?: unknown }).__AMBERMOOR_IPC__ = { invoke };
    const error = await openPath({ path: '/tmp' }).catch((e) => e);
    expect(invoke).toHaveBeenCalledWith('open_path', { path: '/tmp' });
    expect(error.message).toBe('打开文件位置失败：本机没有可以打开该位置的文件管理器');
    expect(error.cause).toBe('failed to open path: no handler');
  });
});
