// The batch white-background page "白底图" ("/ecommerce/white-background"); its results go into the
// materials folder "白底图", its gallery folder is "baidi-tu".
import type { FeatureManifest } from '@core/app/manifest';
import { fillSlot } from '@core/app/slot';
import { taskSaverSlot } from '@core/tasks/taskLedger';

export const whiteBgManifest: FeatureManifest = {
  id: 'whiteBg',
  routes: [{ path: '/ecommerce/white-background', guards: 'shop', load: () => import('./WhiteBgPage') }],
  menu: { group: 'image-processing-group', label: '  白底图', gateKey: 'white_background' },
  galleryDir: 'baidi-tu',
  pageKeys: { sessionPrefixes: ['pm_white-bg'] },
  state: { storageKey: 'amq_white_bg_tasks' },
  // The runtime saves a result the page is not there for (left, or the window reloaded) into "白底图".
  slots: [fillSlot(taskSaverSlot('material'), () => import('./materialSaver').then((m) => m.materialSaver))],
};
