// The commercial-analysis form "商业分析" ("/analysis").
import type { FeatureManifest } from '@core/app/manifest';

export const commercialAnalysisManifest: FeatureManifest = {
  id: 'commercialAnalysis',
  routes: [{ path: '/analysis', guards: 'shop', load: () => import('./CommercialAnalysis') }],
};
