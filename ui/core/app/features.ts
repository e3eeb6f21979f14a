// The app's collection of the features' manifests (listed in ui/features.ts): the route table, the menu's
// production entries and gate keys, the keys of the page reset, and the slots the features fill. The entry
// module installs the list once, before the first render.
import { GALLERY_DIRS } from '@core/shop/featureRegistry';
import { registerPageResetKeys } from '@core/shop/usePageMemory';
import type { FeatureManifest, FeatureRoute } from './manifest';
import { MENU_TABLES, type MenuTables, type ProductionGroup } from './menuGating';

let installed: readonly FeatureManifest[] = [];

/** Installs the features: fills their slots and registers their page keys. Called once per page load. */
export function installFeatures(features: readonly FeatureManifest[]): void {
  const ids = new Set<string>();
  for (const f of features) {
    if (ids.has(f.id)) throw new Error('[features] 重复的功能: ' + f.id);
    ids.add(f.id);
    if (f.galleryDir && !GALLERY_DIRS.includes(f.galleryDir)) {
      console.warn('[features] 未登记的图库目录: ' + f.galleryDir + ' (' + f.id + ')');
    }
    for (const { slot, value } of f.slots ?? []) slot.fill(value);
    registerPageResetKeys({
      ...f.pageKeys,
      localKeys: [...(f.pageKeys?.localKeys ?? []), ...(f.state ? [f.state.storageKey] : [])],
    });
  }
  installed = features;
}

export function installedFeatures(): readonly FeatureManifest[] {
  return installed;
}

/** Every route of the installed features, in their order. */
export function featureRoutes(features: readonly FeatureManifest[] = installed): FeatureRoute[] {
  return features.flatMap((f) => f.routes ?? []);
}

/** The menu table with the features' own entries added to their groups (an entry already listed stays once). */
export function menuTables(features: readonly FeatureManifest[] = installed): MenuTables {
  const entryKeys: Record<string, string> = { ...MENU_TABLES.entryKeys };
  const groups: ProductionGroup[] = MENU_TABLES.groups.map((g) => ({ ...g, entries: [...g.entries] }));
  for (const f of features) {
    const route = f.menu ? (f.menu.route ?? f.routes?.[0]?.path) : undefined;
    if (!f.menu || !route) continue;
    if (f.menu.gateKey) entryKeys[route] = f.menu.gateKey;
    const group = groups.find((g) => g.key === f.menu!.group);
    if (group && !group.entries.some((e) => e.route === route)) {
      group.entries.push({ route, label: f.menu.label });
    }
  }
  return { groups, entryKeys };
}
