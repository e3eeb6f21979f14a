// The model catalogue page ("/model-config", behind the shop guard and the admin guard).
import type { FeatureManifest } from '@core/app/manifest';

export const modelConfigManifest: FeatureManifest = {
  id: 'modelConfig',
  routes: [{ path: '/model-config', guards: 'shop+admin', load: () => import('./ModelConfigManager') }],
};
