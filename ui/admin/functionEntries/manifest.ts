// The function-entry page ("/admin/function-entries", behind the shop guard and the admin guard).
import type { FeatureManifest } from '@core/app/manifest';

export const functionEntriesManifest: FeatureManifest = {
  id: 'adminFunctionEntries',
  routes: [
    { path: '/admin/function-entries', guards: 'shop+admin', load: () => import('./FunctionEntryManager') },
  ],
};
