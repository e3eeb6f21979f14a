// Every paid result of all-purpose drawing saved exactly once, whatever the window does: the page through every
// disturbance of the shared table in real Chromium, with the shop folder read back (support/ledgerPages.ts).
import { allPower, ledgerPageSuite } from './support/ledgerPages';

ledgerPageSuite('all-power', 'all-purpose drawing: every paid result saved once', allPower);
