// Shared set-up of the interface's unit tests: a clean storage for every test (suites of pure modules run
// in the plain node environment, which has none).
import { afterEach } from 'vitest';

afterEach(() => {
  if (typeof localStorage === 'undefined') return;
  localStorage.clear();
  sessionStorage.clear();
});
