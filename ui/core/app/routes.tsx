// The route table: every page path, its page (the sign-in page and the shop list are in the entry bundle,
// every other page is loaded on its first visit) and its guard chain. Pages join the table as they land.
import { lazy, type ComponentType, type LazyExoticComponent, type ReactNode } from 'react';
import { Navigate, Route, Routes } from 'react-router-dom';
import { AdminRoute, ENTRY_DOCUMENT_PATH, ProjectRoute } from './guards';
import { Login } from '@core/account/signIn/Login';
import { ProjectList } from '@core/account/shops/ProjectList';

export type GuardChain = 'none' | 'shop' | 'shop+admin';

export interface RouteRecord {
  path: string;
  guards: GuardChain;
  page: ComponentType | LazyExoticComponent<ComponentType>;
}

const Home = lazy(() => import('@core/account/home/HomePlaceholder'));

export const ROUTE_TABLE: readonly RouteRecord[] = [
  { path: '/login', guards: 'none', page: Login },
  { path: '/projects', guards: 'none', page: ProjectList },
  { path: '/home', guards: 'shop', page: Home },
];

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

export function AppRoutes({ table = ROUTE_TABLE }: { table?: readonly RouteRecord[] }) {
  return (
    <Routes>
      <Route path="/" element={<Navigate to="/projects" replace />} />
      <Route path={ENTRY_DOCUMENT_PATH} element={<Navigate to="/projects" replace />} />
      {table.map(({ path, guards, page: Page }) => (
        <Route key={path} path={path} element={guarded(guards, <Page />)} />
      ))}
      <Route path="*" element={null} />
    </Routes>
  );
}
