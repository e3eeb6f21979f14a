// The home page of an open shop ("/home", behind the shop guard).
import type { FeatureManifest } from '@core/app/manifest';

export const homeManifest: FeatureManifest = {
  id: 'home',
  routes: [{ path: '/home', guards: 'shop', load: () => import('./Home') }],
};
