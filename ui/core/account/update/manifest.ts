// The client-update page ("/client-update", behind the shop guard).
import type { FeatureManifest } from '@core/app/manifest';

export const clientUpdateManifest: FeatureManifest = {
  id: 'clientUpdate',
  routes: [{ path: '/client-update', guards: 'shop', load: () => import('./ClientUpdate') }],
};
