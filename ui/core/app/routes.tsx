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

const pages = new WeakMap<FeatureRoute, ComponentType | LazyExoticComponent<ComponentType>>();
/** Pages whose module `preloadPage` has loaded before the route table was first made. */
const loadedPages = new WeakMap<FeatureRoute, ComponentType>();

/**
 * The installed features' routes with their pages (one component per route, made once): a page loaded by
 * `preloadPage` before is its own component and renders in the first pass; any other is a lazy component
 * that loads on the route's first visit.
 */
export function routeTable(routes: readonly FeatureRoute[] = featureRoutes()): RouteRecord[] {
  return routes.map((route) => {
    let page = pages.get(route);
    if (!page) {
      page = loadedPages.get(route) ?? lazy(route.load);
      pages.set(route, page);
    }
    return { path: route.path, guards: guardsFor(route.path, route.guards), page };
  });
}

/** Where "/" and the entry document lead. */
const START_PATH = '/projects';

/**
 * The address a start replaces its own with before the first render, so that render shows the page: "/"
 * and the entry document lead to the start page, as their routes do. Null when the address stays (any
 * other path, or a hash for the shell's own rules to read).
 */
export function startAddress(pathname: string, hash: string): string | null {
  if (hash !== '') return null;
  return pathname === '/' || pathname === ENTRY_DOCUMENT_PATH ? START_PATH : null;
}

/**
 * Loads the page of a path ("/" and the entry document: the page they lead to) before the first render. It
 * settles when the page's module has loaded or failed (the failure shows when the route renders it); a
 * route table made after that renders the page in its first pass, with no loading state between.
 */
export function preloadPage(
  pathname: string,
  routes: readonly FeatureRoute[] = featureRoutes(),
): Promise<void> {
  const target = pathname === '/' || pathname === ENTRY_DOCUMENT_PATH ? START_PATH : pathname;
  const route = routes.find((r) => r.path === target);
  if (!route) return Promise.resolve();
  return route.load().then(
    (module) => {
      if (!pages.has(route)) loadedPages.set(route, module.default);
    },
    () => undefined,
  );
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
