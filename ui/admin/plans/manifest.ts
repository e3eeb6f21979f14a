// The plan page ("/admin/subscription-plans", behind the shop guard and the admin guard).
import type { FeatureManifest } from '@core/app/manifest';

export const adminPlansManifest: FeatureManifest = {
  id: 'adminSubscriptionPlans',
  routes: [
    {
      path: '/admin/subscription-plans',
      guards: 'shop+admin',
      load: () => import('./AdminSubscriptionPlans'),
    },
  ],
};
