// The product fusion page "智能融图" ("/ecommerce/change-bg"), saving into the gallery folder "rongru-beijing"
// with a set manifest per batch. Its unfinished runs ("amq_product_fusion_runs") stay out of the page reset
// on purpose: their results are still finished into their manifests.
import type { FeatureManifest } from '@core/app/manifest';
import { fillSlot } from '@core/app/slot';
import { taskSaverSlot } from '@core/tasks/taskLedger';

export const fusionManifest: FeatureManifest = {
  id: 'productFusion',
  routes: [{ path: '/ecommerce/change-bg', guards: 'shop', load: () => import('./EcommerceFusion') }],
  menu: { group: 'content-group', label: '  智能融图', gateKey: 'product_fusion' },
  galleryDir: 'rongru-beijing',
  pageKeys: { sessionPrefixes: ['productFusion:'], sessionKeys: ['pm_change-bg'] },
  state: { storageKey: 'amq_product_fusion_tasks' },
  // The runtime saves a position the page is not there for into its folder and its set's slot.
  slots: [fillSlot(taskSaverSlot('fusion-set'), () => import('./fusionSaver').then((m) => m.fusionSetSaver))],
};
