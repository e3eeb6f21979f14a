// The image-analysis page "图片分析" ("/analysis/image"); its conversation log goes into the gallery folder
// "image-analysis" (outside the registry). The menu entry is in the menu table (gate "image_analysis").
import type { FeatureManifest } from '@core/app/manifest';

export const imageAnalysisManifest: FeatureManifest = {
  id: 'imageAnalysis',
  routes: [{ path: '/analysis/image', guards: 'shop', load: () => import('./ImageAnalysisPage') }],
};
