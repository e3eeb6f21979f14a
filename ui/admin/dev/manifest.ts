// The automation console ("/dev", behind the shop guard only; the service's role check protects its calls).
import type { FeatureManifest } from '@core/app/manifest';

export const devManifest: FeatureManifest = {
  id: 'adminDev',
  routes: [{ path: '/dev', guards: 'shop', load: () => import('./Dev') }],
};
