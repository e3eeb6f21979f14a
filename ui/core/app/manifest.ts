// What a feature declares about itself, in one small module of its own folder (`manifest.ts`): its routes
// (each page loaded on demand), its menu entry, its gallery folder, the page keys that the page reset
// clears, its own state slice and the slots it fills in lower rooms. The app collects the manifests listed
// in ui/features.ts (see installedFeatures.ts here) for the route table, the menu gating and the page reset.
//
// How a feature declares itself (ui/README.md has the longer note):
//
//   // ui/ecommerce/mainImage/manifest.ts
//   export const mainImageManifest: FeatureManifest = {
//     id: 'mainImage',
//     routes: [{ path: '/ecommerce/main-image', guards: 'shop', load: () => import('./MainImagePage') }],
//     menu: { group: 'content-group', label: '  超能主图', gateKey: 'main_image' },
//     galleryDir: 'zhutu-shengcheng',
//     pageKeys: { sessionPrefixes: ['mainImage:', 'main_image_'], localKeys: ['amq_analysis_cost'] },
//     state: { storageKey: 'amq_main_image_state' },
//     slots: [fillSlot(galleryInpaintSlot, () => import('./InpaintDialog'))],
//   };
//
// A manifest imports nothing eagerly from its pages (only types and `import()` loaders), so the entry
// chunk holds the manifests and the core, and every page arrives in its own chunk.
import type { ComponentType } from 'react';
import type { SlotFilling } from './slot';

/** The guards a route passes: none, the shop guard, or the shop guard and the admin guard inside it. */
export type GuardChain = 'none' | 'shop' | 'shop+admin';

export interface FeatureRoute {
  path: string;
  guards: GuardChain;
  /** Loads the page module on the route's first visit; its default export is the page. */
  load: () => Promise<{ default: ComponentType }>;
}

/** The side menu's production groups (the menu table in app/menuGating.ts). */
export type MenuGroupKey = 'content-group' | 'video-group' | 'image-processing-group';

export interface MenuEntry {
  group: MenuGroupKey;
  /** The route the entry opens; the feature's first route when left out. */
  route?: string;
  label: string;
  /** The service's function-entry switch that gates the entry for users. */
  gateKey?: string;
}

/** Storage that the page reset clears for the feature (besides its page-memory key "pm_" + page key). */
export interface PageKeys {
  sessionPrefixes?: string[];
  sessionKeys?: string[];
  localKeys?: string[];
  /**
   * Session keys of a page whose state outlives a reload: the reload reset still removes them, but keeps
   * their values for the page to take once (`takeReloadSnapshot`). The page's own reset button clears them
   * before it reloads, so it still starts the page empty.
   */
  keptOnReload?: string[];
}

/** The feature's own state slice: a store of its folder, persisted under one local-storage key. */
export interface FeatureState {
  storageKey: string;
}

export interface FeatureManifest {
  /** Unique among the features. */
  id: string;
  routes?: FeatureRoute[];
  menu?: MenuEntry;
  /** The gallery folder its results are saved into: a folder id of the feature registry (shop/featureRegistry). */
  galleryDir?: string;
  pageKeys?: PageKeys;
  state?: FeatureState;
  slots?: SlotFilling[];
}
