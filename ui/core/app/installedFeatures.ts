// The app's collection of the features' manifests (listed in ui/features.ts): the route table, the menu's
// production entries and gate keys, the keys of the page reset, and the slots the features fill. The entry
// module installs the list once, before the first render.
import { matchPath } from 'react-router-dom';
import { GALLERY_DIRS } from '@core/shop/featureRegistry';
import { registerKeptOnReload, registerPageResetKeys } from '@core/shop/usePageMemory';
import type { FeatureManifest, FeatureRoute } from './manifest';
import { guardsFor } from './routeGuards';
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
    for (const r of f.routes ?? []) {
      if (guardsFor(r.path, r.guards) !== r.guards) {
        console.warn('[features] 路由守卫以路由表为准: ' + r.path + ' → ' + guardsFor(r.path, r.guards));
      }
    }
    for (const { slot, value } of f.slots ?? []) slot.fill(value);
    registerPageResetKeys({
      ...f.pageKeys,
      localKeys: [...(f.pageKeys?.localKeys ?? []), ...(f.state ? [f.state.storageKey] : [])],
    });
    registerKeptOnReload(f.pageKeys?.keptOnReload ?? []);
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

/** Whether a path name opens a page of the installed features (route patterns such as ":id?" match too). */
export function isRoutePath(pathname: string, routes: readonly FeatureRoute[] = featureRoutes()): boolean {
  return routes.some((r) => matchPath({ path: r.path, end: true }, pathname) !== null);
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
  return { groups, entryKeys, registryKeys: MENU_TABLES.registryKeys };
}
