// The post-process page "后期处理" ("/postprocess"): reachable by its address only (no menu entry).
import type { FeatureManifest } from '@core/app/manifest';

export const postProcessManifest: FeatureManifest = {
  id: 'postProcess',
  routes: [{ path: '/postprocess', guards: 'shop', load: () => import('./PostProcess') }],
  pageKeys: { sessionKeys: ['pm_post-process_preview'] },
};
