// The three pages without service work: 文生图, 图生图 and 服饰库 (behind the shop guard, without menu entries).
// Their image keys ("text-to-image:images", "image-to-image:images") stay out of the page reset on purpose:
// they survive a reload; each page clears its own on its refresh.
import type { FeatureManifest } from '@core/app/manifest';

export const placeholdersManifest: FeatureManifest = {
  id: 'placeholders',
  routes: [
    { path: '/ecommerce/text-to-image', guards: 'shop', load: () => import('./TextToImage') },
    { path: '/ecommerce/image-to-image', guards: 'shop', load: () => import('./ImageToImage') },
    { path: '/ecommerce/wardrobe-library', guards: 'shop', load: () => import('./WardrobeLibrary') },
  ],
};
