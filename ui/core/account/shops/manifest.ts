// The shop list at "/projects": open without a current shop (the shop guard sends users here).
import type { FeatureManifest } from '@core/app/manifest';
import { startShopCategories } from './shopCategories';

export const shopsManifest: FeatureManifest = {
  id: 'shops',
  routes: [
    {
      path: '/projects',
      guards: 'none',
      // The page's categories are asked for while its module loads.
      load: () => {
        startShopCategories();
        return import('./ProjectList').then((m) => ({ default: m.ProjectList }));
      },
    },
  ],
};
