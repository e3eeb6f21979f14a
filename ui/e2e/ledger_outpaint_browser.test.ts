// Every paid result of outpainting saved exactly once, whatever the window does: the page through every
// disturbance of the shared table in real Chromium, with the shop folder read back (support/ledgerPages.ts).
import { outpaint, ledgerPageSuite } from './support/ledgerPages';

ledgerPageSuite('outpaint', 'outpainting: every paid result saved once', outpaint);
