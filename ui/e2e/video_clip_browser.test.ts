// The product-video page's clip rows of "every paid result saved exactly once" in real Chromium: the clips of its two shots,
// through every disturbance, with the shop folder read back (support/videoAssets.ts).
import { CLIP, videoRowSuite } from './support/videoAssets';

videoRowSuite(CLIP);
