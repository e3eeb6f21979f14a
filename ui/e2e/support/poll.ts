// The suites' polls: a probe tried every `interval` ms until its expectation holds or its time is up (the
// suite's `defaultTimeout` unless a call names its own).
import { expect } from 'vitest';

export const pollerOf =
  (defaultTimeout: number, interval: number) =>
  <T>(probe: () => Promise<T> | T, timeout = defaultTimeout) =>
    expect.poll(probe, { timeout, interval });
