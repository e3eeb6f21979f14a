// The points page ("/admin/points", behind the shop guard and the admin guard).
import type { FeatureManifest } from '@core/app/manifest';

export const adminPointsManifest: FeatureManifest = {
  id: 'adminPoints',
  routes: [{ path: '/admin/points', guards: 'shop+admin', load: () => import('./AdminPointsManagement') }],
};
