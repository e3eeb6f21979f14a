// The release page ("/admin/publish-update", behind the shop guard and the admin guard).
import type { FeatureManifest } from '@core/app/manifest';

export const publishUpdateManifest: FeatureManifest = {
  id: 'adminPublishUpdate',
  routes: [
    { path: '/admin/publish-update', guards: 'shop+admin', load: () => import('./AdminPublishUpdate') },
  ],
};
