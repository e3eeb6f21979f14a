// The product-video page's speech rows of "every paid result saved exactly once" in real Chromium: its narration,
// through every disturbance, with the shop folder read back (support/videoAssets.ts).
import { SPEECH, videoRowSuite } from './support/videoAssets';

videoRowSuite(SPEECH);
