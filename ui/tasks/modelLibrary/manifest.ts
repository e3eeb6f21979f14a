// The model-person generator "模特系统" ("/ecommerce/model-library"), saving into the gallery folder
// "shengcheng-mote"; its side-menu entry is in the menu table, gated by "model_library". Its result list is
// its own slice under "amq_model_system_state"; the page memory "pm_model-system" holds the form and the
// references ("pm_model-system:referenceImages").
import type { FeatureManifest } from '@core/app/manifest';

export const modelLibraryManifest: FeatureManifest = {
  id: 'modelLibrary',
  routes: [{ path: '/ecommerce/model-library', guards: 'shop', load: () => import('./ModelLibrary') }],
  menu: { group: 'content-group', label: '  模特系统', gateKey: 'model_library' },
  galleryDir: 'shengcheng-mote',
  pageKeys: { sessionKeys: ['pm_model-system:referenceImages'] },
  state: { storageKey: 'amq_model_system_state' },
};
