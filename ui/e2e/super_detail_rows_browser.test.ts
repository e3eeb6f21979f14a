// The super detail page's saved-once rows in real Chromium: a reload, the page left and entered again, a lost reply.
import { describe } from 'vitest';
import { superDetailRows, superDetailSuite } from './support/superDetailPage';

describe('the super detail page', () => {
  superDetailRows(superDetailSuite(), ['reload', 'leave', 'lost']);
});
