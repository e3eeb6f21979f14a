// What the account has spent: usage and plan, statistics, points history (all behind the shop guard; their
// menu entries are the fixed ones of the system and developer-tool groups).
import type { FeatureManifest } from '@core/app/manifest';

export const usageManifest: FeatureManifest = {
  id: 'usage',
  routes: [
    { path: '/points-history', guards: 'shop', load: () => import('./PointsHistory') },
    { path: '/statistics', guards: 'shop', load: () => import('./Statistics') },
    { path: '/usage-stats', guards: 'shop', load: () => import('./UsageStats') },
  ],
};
