// Every paid result of image analysis saved exactly once, whatever the window does: the page through every
// disturbance of the shared table in real Chromium, with the shop folder read back (support/ledgerPages.ts).
import { analysis, ledgerPageSuite } from './support/ledgerPages';

ledgerPageSuite('analysis', 'image analysis: every paid analysis logged once', analysis);
