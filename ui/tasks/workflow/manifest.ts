// Workflow templates and runs (behind the shop guard, without menu entries); the run page also answers
// "/workflow/" + a segment it does not read.
import type { FeatureManifest } from '@core/app/manifest';

export const workflowManifest: FeatureManifest = {
  id: 'workflow',
  routes: [
    { path: '/templates', guards: 'shop', load: () => import('./Templates') },
    { path: '/workflow', guards: 'shop', load: () => import('./Workflow') },
    { path: '/workflow/:projectId?', guards: 'shop', load: () => import('./Workflow') },
  ],
};
