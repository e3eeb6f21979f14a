// The product-video page's film rows of "every paid result saved exactly once" in real Chromium: the film composed from its clips,
// through every disturbance, with the shop folder read back (support/videoAssets.ts).
import { FILM, videoRowSuite } from './support/videoAssets';

videoRowSuite(FILM);
