// A task's results and the export records (behind the shop guard, without menu entries).
import type { FeatureManifest } from '@core/app/manifest';

export const resultsManifest: FeatureManifest = {
  id: 'results',
  routes: [
    { path: '/results', guards: 'shop', load: () => import('./Results') },
    { path: '/export-manager', guards: 'shop', load: () => import('./ExportManager') },
  ],
};
