// Every paid result of inpainting saved exactly once, whatever the window does: the page through every
// disturbance of the shared table in real Chromium, with the shop folder read back (support/ledgerPages.ts).
import { inpaint, ledgerPageSuite } from './support/ledgerPages';

ledgerPageSuite('inpaint', 'inpainting: every paid repaint saved once, composed', inpaint);
