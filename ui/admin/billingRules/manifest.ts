// The billing page ("/admin/billing-rules", behind the shop guard and the admin guard).
import type { FeatureManifest } from '@core/app/manifest';

export const adminBillingRulesManifest: FeatureManifest = {
  id: 'adminBillingRules',
  routes: [{ path: '/admin/billing-rules', guards: 'shop+admin', load: () => import('./AdminBillingRules') }],
};
