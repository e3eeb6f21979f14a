// The route table: every page path of the installed features (each page loaded on its first visit) and
// its guard chain. Pages join the table through their feature's manifest (ui/features.ts).
import { lazy, type ComponentType, type LazyExoticComponent, type ReactNode } from 'react';
import { Navigate, Route, Routes } from 'react-router-dom';
import { featureRoutes } from './installedFeatures';
import { AdminRoute, ENTRY_DOCUMENT_PATH, ProjectRoute } from './guards';
import type { FeatureRoute, GuardChain } from './manifest';
import { guardsFor } from './routeGuards';

export type { GuardChain } from './manifest';

export interface RouteRecord {
  path: string;
  guards: GuardChain;
  page: ComponentType | LazyExoticComponent<ComponentType>;
}

const lazyPages = new WeakMap<FeatureRoute, LazyExoticComponent<ComponentType>>();

/** The installed features' routes with their pages as lazy components (one per route, made once). */
export function routeTable(routes: readonly FeatureRoute[] = featureRoutes()): RouteRecord[] {
  return routes.map((route) => {
    let page = lazyPages.get(route);
    if (!page) {
      page = lazy(route.load);
      lazyPages.set(route, page);
    }
    return { path: route.path, guards: guardsFor(route.path, route.guards), page };
  });
}

/** Where "/" and the entry document lead. */
const START_PATH = '/projects';

/**
 * Starts loading the page of a path before the first render, so its chunk arrives beside the entry's; for "/"
 * and the entry document, the page they lead to.
 */
export function preloadPage(pathname: string, routes: readonly FeatureRoute[] = featureRoutes()): void {
  const target = pathname === '/' || pathname === ENTRY_DOCUMENT_PATH ? START_PATH : pathname;
  const route = routes.find((r) => r.path === target);
  if (route) void route.load().catch(() => undefined);
}

/** Wraps a page in its guard chain: the shop guard outside, the admin guard inside it. */
export function guarded(guards: GuardChain, page: ReactNode): ReactNode {
  if (guards === 'none') return page;
  if (guards === 'shop') return <ProjectRoute>{page}</ProjectRoute>;
  return (
    <ProjectRoute>
      <AdminRoute>{page}</AdminRoute>
    </ProjectRoute>
  );
}

export function AppRoutes({ table }: { table?: readonly RouteRecord[] }) {
  const records = table ?? routeTable();
  return (
    <Routes>
      <Route path="/" element={<Navigate to={START_PATH} replace />} />
      <Route path={ENTRY_DOCUMENT_PATH} element={<Navigate to={START_PATH} replace />} />
      {records.map(({ path, guards, page: Page }) => (
        <Route key={path} path={path} element={guarded(guards, <Page />)} />
      ))}
      <Route path="*" element={null} />
    </Routes>
  );
}
