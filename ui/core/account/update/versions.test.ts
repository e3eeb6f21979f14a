import { describe, expect, it } from 'vitest';
import { isNewerVersion } from './versions';

describe('versions', () => {
  it.each([
    ['0.1.1', true],
    ['0.2', true],
    ['v1.0.0', true],
    ['0.1.0', false],
    ['0.1', false],
    ['0.0.9', false],
    ['0.1.0-beta', false],
    ['', false],
    [undefined, false],
  ])('%s against 0.1.0: %s', (offered, want) => {
    expect(isNewerVersion(offered, '0.1.0')).toBe(want);
  });

  it('compares parts as numbers', () => {
    expect(isNewerVersion('0.10.0', '0.9.9')).toBe(true);
  });
});
