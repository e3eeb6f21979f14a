// The provider-key page ("/admin/api-keys", behind the shop guard and the admin guard).
import type { FeatureManifest } from '@core/app/manifest';

export const adminApiKeysManifest: FeatureManifest = {
  id: 'adminApiKeys',
  routes: [{ path: '/admin/api-keys', guards: 'shop+admin', load: () => import('./AdminApiKeys') }],
};
