// Shared set-up of the interface's unit tests: a clean storage for every test.
import { afterEach } from 'vitest';

afterEach(() => {
  localStorage.clear();
  sessionStorage.clear();
});
