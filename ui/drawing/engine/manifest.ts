// The administrators' page "绘图引擎" ("/drawing-engine", shop and admin guards), saving into the gallery
// folder "huitu-yingqing"; its menu entry is in the administrators' submenu "开发工具".
import type { FeatureManifest } from '@core/app/manifest';

export const drawingEngineManifest: FeatureManifest = {
  id: 'drawingEngine',
  routes: [{ path: '/drawing-engine', guards: 'shop+admin', load: () => import('./DrawingEngine') }],
  galleryDir: 'huitu-yingqing',
  pageKeys: {
    sessionKeys: ['drawingEngine:editImageUrl', 'drawingEngine:postProcessImage', 'drawingEngine:maskImage'],
  },
};
