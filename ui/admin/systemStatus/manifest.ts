// The system-status page ("/admin/system-status", behind the shop guard and the admin guard).
import type { FeatureManifest } from '@core/app/manifest';

export const systemStatusManifest: FeatureManifest = {
  id: 'adminSystemStatus',
  routes: [{ path: '/admin/system-status', guards: 'shop+admin', load: () => import('./SystemStatus') }],
};
