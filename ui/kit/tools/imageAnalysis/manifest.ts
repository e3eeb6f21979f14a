// The image-analysis page "图片分析" ("/analysis/image"); its conversation log goes into the gallery folder
// "image-analysis" (outside the registry). The menu entry is in the menu table (gate "image_analysis").
// It fills the task ledger's "analysis-log" saver (an analysis whose page is gone is logged there too).
import type { FeatureManifest } from '@core/app/manifest';
import { fillSlot } from '@core/app/slot';
import { taskSaverSlot } from '@core/tasks/taskLedger';

export const imageAnalysisManifest: FeatureManifest = {
  id: 'imageAnalysis',
  routes: [{ path: '/analysis/image', guards: 'shop', load: () => import('./ImageAnalysisPage') }],
  slots: [
    fillSlot(taskSaverSlot('analysis-log'), () =>
      import('./analysisLogSaver').then((m) => m.analysisLogSaver),
    ),
  ],
};
