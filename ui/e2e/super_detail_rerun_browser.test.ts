// The super detail page's saved-once rows in real Chromium: a second run then a reload, the main button pressed twice.
import { describe } from 'vitest';
import { superDetailRows, superDetailSuite } from './support/superDetailPage';

describe('the super detail page', () => {
  superDetailRows(superDetailSuite(), ['second', 'twice']);
});
