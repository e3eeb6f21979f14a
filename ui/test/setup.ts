// Shared set-up of the interface's unit tests: in suites with a page, the features installed as the entry
// module installs them (their slots filled); a clean storage for every test (suites of pure modules run in
// the plain node environment, which has neither).
import { afterEach } from 'vitest';

if (typeof window !== 'undefined') {
  // One after the other, so the modules both graphs share load once, in order.
  const { installFeatures } = await import('@core/app/installedFeatures');
  const { FEATURES } = await import('../features');
  installFeatures(FEATURES);
}

afterEach(() => {
  if (typeof localStorage === 'undefined') return;
  localStorage.clear();
  sessionStorage.clear();
});
