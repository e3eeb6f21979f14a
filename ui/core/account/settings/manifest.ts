// The account page ("/account"): a signed-in user, no shop needed.
import type { FeatureManifest } from '@core/app/manifest';

export const accountSettingsManifest: FeatureManifest = {
  id: 'accountSettings',
  routes: [{ path: '/account', guards: 'none', load: () => import('./AccountSettings') }],
};
