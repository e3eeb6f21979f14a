// The template pages: standard prompt templates ("/admin/standard-templates", shop and admin guards) and
// the style presets ("/template-management", shop guard only: the service's role check protects writes).
import type { FeatureManifest } from '@core/app/manifest';

export const templatesManifest: FeatureManifest = {
  id: 'adminTemplates',
  routes: [
    {
      path: '/admin/standard-templates',
      guards: 'shop+admin',
      load: () => import('./StandardTemplateManager'),
    },
    { path: '/template-management', guards: 'shop', load: () => import('./TemplateManagement') },
  ],
};
