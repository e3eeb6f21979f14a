// The shop list at "/projects": open without a current shop (the shop guard sends users here).
import type { FeatureManifest } from '@core/app/manifest';

export const shopsManifest: FeatureManifest = {
  id: 'shops',
  routes: [
    {
      path: '/projects',
      guards: 'none',
      load: () => import('./ProjectList').then((m) => ({ default: m.ProjectList })),
    },
  ],
};
