// The task-type page ("/admin/task-types", behind the shop guard and the admin guard).
import type { FeatureManifest } from '@core/app/manifest';

export const adminTaskTypesManifest: FeatureManifest = {
  id: 'adminTaskTypes',
  routes: [{ path: '/admin/task-types', guards: 'shop+admin', load: () => import('./AdminTaskTypes') }],
};
