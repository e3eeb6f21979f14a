// The product-video page's keyframe rows of "every paid result saved exactly once" in real Chromium: the keyframes of its two shots,
// through every disturbance, with the shop folder read back (support/videoAssets.ts).
import { KEYFRAME, videoRowSuite } from './support/videoAssets';

videoRowSuite(KEYFRAME);
