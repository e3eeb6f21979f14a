// The page "全能绘图" ("/all-power-drawing"), saving into the gallery folder "quanneng-huitu"; its menu entry
// is the side menu's own top-level row.
import type { FeatureManifest } from '@core/app/manifest';

export const allPowerManifest: FeatureManifest = {
  id: 'allPower',
  routes: [{ path: '/all-power-drawing', guards: 'shop', load: () => import('./AllPowerDrawing') }],
  galleryDir: 'quanneng-huitu',
  pageKeys: { sessionPrefixes: ['allpower:'] },
};
