// The guard chain of every page path of the route table. A feature's route takes its chain from here, so a
// page carries its guard as soon as it exists, whatever its manifest says; paths outside the table keep the
// manifest's chain.
import type { GuardChain } from './manifest';

const SHOP: readonly string[] = [
  '/home',
  '/materials',
  '/templates',
  '/workflow/:projectId?',
  '/workflow',
  '/all-power-drawing',
  '/tasks',
  '/points-history',
  '/results',
  '/dev',
  '/postprocess',
  '/analysis',
  '/analysis/image',
  '/library',
  '/gallery',
  '/batch-tasks',
  '/template-management',
  '/export-manager',
  '/statistics',
  '/usage-stats',
  '/client-update',
  '/ecommerce/change-bg',
  '/ecommerce/main-image',
  '/ecommerce/main-poster',
  '/ecommerce/color-adjust',
  '/ecommerce/crop',
  '/ecommerce/expand',
  '/ecommerce/inpaint',
  '/ecommerce/model-tryon',
  '/ecommerce/feature-image',
  '/ecommerce/detail-page',
  '/media/image-to-video',
  '/ecommerce/detail-inspiration',
  '/ecommerce/detail-replica',
  '/ecommerce/detail-replace',
  '/ecommerce/detail-text',
  '/ecommerce/compare',
  '/ecommerce/model-library',
  '/ecommerce/white-background',
  '/ecommerce/wardrobe-library',
  '/ecommerce/text-to-image',
  '/ecommerce/image-to-image',
];

const SHOP_AND_ADMIN: readonly string[] = [
  '/drawing-engine',
  '/admin/api-keys',
  '/model-config',
  '/admin/task-types',
  '/admin/billing-rules',
  '/admin/points',
  '/admin/function-entries',
  '/admin/standard-templates',
  '/admin/announcements',
  '/admin/subscription-plans',
  '/admin/system-status',
  '/admin/publish-update',
];

const NONE: readonly string[] = ['/login', '/projects', '/account'];

export const ROUTE_GUARDS: Readonly<Record<string, GuardChain>> = Object.freeze({
  ...Object.fromEntries(NONE.map((p) => [p, 'none' as const])),
  ...Object.fromEntries(SHOP.map((p) => [p, 'shop' as const])),
  ...Object.fromEntries(SHOP_AND_ADMIN.map((p) => [p, 'shop+admin' as const])),
});

/** The chain a route renders with: the table's for its path, else the one its manifest declares. */
export function guardsFor(path: string, declared: GuardChain): GuardChain {
  return ROUTE_GUARDS[path] ?? declared;
}
