// The announcement page ("/admin/announcements", behind the shop guard and the admin guard).
import type { FeatureManifest } from '@core/app/manifest';

export const adminAnnouncementsManifest: FeatureManifest = {
  id: 'adminAnnouncements',
  routes: [
    { path: '/admin/announcements', guards: 'shop+admin', load: () => import('./AdminAnnouncements') },
  ],
};
