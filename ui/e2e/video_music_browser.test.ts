// The product-video page's music rows of "every paid result saved exactly once" in real Chromium: its background music,
// through every disturbance, with the shop folder read back (support/videoAssets.ts).
import { MUSIC, videoRowSuite } from './support/videoAssets';

videoRowSuite(MUSIC);
