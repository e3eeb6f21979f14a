import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { App as AntApp } from 'antd';
import { MemoryRouter, useLocation } from 'react-router-dom';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { adminGuardDecision, shopGuardDecision, signedOutDecision, signInTarget } from './guards';
import { AppRoutes, preloadPage, routeTable, startAddress, type RouteRecord } from './routes';
import { ROUTE_GUARDS } from './routeGuards';
import { featureRoutes, isRoutePath } from './installedFeatures';
import { useStore } from '@core/session/store';
import { installPageFeatures } from '@test/render';

beforeAll(installPageFeatures);

describe('signed-out decisions', () => {
  it.each([
    ['tok', '/admin/points', '', { kind: 'render' }],
    [null, '/home', '', { kind: 'redirectToLogin', from: '/home' }],
    [null, '/login', '', { kind: 'render' }],
    [null, '/projects', '', { kind: 'render' }],
    [null, '/', '', { kind: 'render' }],
    [null, '/index.html', '', { kind: 'render' }],
    [
      null,
      '/',
      '#/reset-password?token=a%20b',
      { kind: 'replaceLocation', href: '/login#/reset-password?token=a%20b' },
    ],
    [null, '/login', '#/reset-password?token=t', { kind: 'render' }],
    [null, '/account', '', { kind: 'redirectToLogin', from: '/account' }],
  ])('token %s at %s%s', (token, path, hash, want) => {
    expect(signedOutDecision(token, path, hash)).toEqual(want);
  });
});

describe('guard decisions', () => {
  const shop = { id: 1, name: 'A', rootPath: '/s/A' };
  it.each([
    [shop, '/home', 'render'],
    [null, '/home', 'redirect'],
    [null, '/projects', 'render'],
  ] as const)('shop guard with shop %o at %s', (current, path, want) => {
    expect(shopGuardDecision(current, path)).toBe(want);
  });

  it.each([
    [null, 'verifying'],
    [{ id: 1, isAdmin: true }, 'render'],
    [{ id: 2, isAdmin: false }, 'denied'],
    [{ id: 3 }, 'denied'],
  ] as const)('admin guard with user %o', (user, want) => {
    expect(adminGuardDecision(user)).toBe(want);
  });
});

describe('the return target after signing in', () => {
  const routes = [
    { path: '/home', guards: 'shop' as const, load: async () => ({ default: () => null }) },
    { path: '/workflow/:projectId?', guards: 'shop' as const, load: async () => ({ default: () => null }) },
  ];
  const isRoute = (p: string) => isRoutePath(p, routes);
  it.each([
    ['no target', undefined, null, null, '/projects'],
    ['"/" and "/login" are no pages to return to', '/login', '/', null, '/projects'],
    ['the stored path of a signed-out visit', undefined, '/home', null, '/home'],
    ['the navigation state before the stored path', '/workflow/12', '/home', null, '/workflow/12'],
    ['a pattern route without its optional part', undefined, '/workflow', null, '/workflow'],
    ['a path outside the route table', undefined, '/no-such-page', null, '/projects'],
    ['a page not installed yet', '/ecommerce/main-image', null, null, '/projects'],
    ['left by this account', undefined, '/home', '7', '/home'],
    ['left by another account', '/home', '/home', '8', '/projects'],
  ])('%s', (_name, from, stored, leftBy, want) => {
    expect(signInTarget(from, stored, leftBy, '7', isRoute)).toBe(want);
  });
});

describe('guard chains of the route table', () => {
  it('every page path has its chain, and the installed pages carry it', () => {
    expect(Object.keys(ROUTE_GUARDS)).toHaveLength(57);
    expect(Object.entries(ROUTE_GUARDS).filter(([, g]) => g === 'shop+admin')).toHaveLength(12);
    expect(ROUTE_GUARDS['/account']).toBe('none');
    expect(ROUTE_GUARDS['/tasks']).toBe('shop');
    for (const record of routeTable()) {
      expect([record.path, record.guards]).toEqual([record.path, ROUTE_GUARDS[record.path]]);
    }
    expect(featureRoutes().length).toBeGreaterThan(0);
  });

  it("a manifest that declares a weaker chain still renders behind the table's", () => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const [record] = routeTable([
      { path: '/admin/points', guards: 'none', load: async () => ({ default: () => null }) },
    ]);
    expect(record.guards).toBe('shop+admin');
  });
});

describe('guard chains in the route table', () => {
  let root: Root | null = null;
  let container: HTMLDivElement;
  afterEach(() => {
    act(() => root?.unmount());
    root = null;
    container?.remove();
    useStore.setState({ currentProject: null, userInfo: null });
  });

  const Page = ({ name }: { name: string }) => <div data-testid="page">{name}</div>;
  const table: RouteRecord[] = [
    { path: '/projects', guards: 'none', page: () => <Page name="projects" /> },
    { path: '/home', guards: 'shop', page: () => <Page name="home" /> },
    { path: '/admin/points', guards: 'shop+admin', page: () => <Page name="admin" /> },
  ];
  let seenPath = '';
  function Where() {
    seenPath = useLocation().pathname;
    return null;
  }

  async function visit(path: string) {
    container = document.createElement('div');
    document.body.appendChild(container);
    root = createRoot(container);
    await act(async () => {
      root!.render(
        <AntApp>
          <MemoryRouter initialEntries={[path]}>
            <AppRoutes table={table} />
            <Where />
          </MemoryRouter>
        </AntApp>,
      );
    });
    await act(async () => {
      await new Promise((r) => setTimeout(r, 20));
    });
  }
  const shown = () => container.querySelector('[data-testid="page"]')?.textContent ?? null;

  it('a user without a shop is sent to the shop list before the admin guard speaks', async () => {
    useStore.setState({ currentProject: null, userInfo: { id: 2, isAdmin: false } });
    await visit('/admin/points');
    expect(seenPath).toBe('/projects');
    expect(shown()).toBe('projects');
    expect(document.body.textContent).not.toContain('无权访问：该功能仅限管理员使用');
  });

  it('a non-administrator with a shop is refused and ends on the shop list', async () => {
    useStore.setState({
      currentProject: { id: 1, name: 'A', rootPath: '/s/A' },
      userInfo: { id: 2, isAdmin: false },
    });
    await visit('/admin/points');
    expect(document.body.textContent).toContain('无权访问：该功能仅限管理员使用');
    expect(seenPath).toBe('/projects');
  });

  it('an administrator waits on the spinner until the user record is known', async () => {
    useStore.setState({ currentProject: { id: 1, name: 'A', rootPath: '/s/A' }, userInfo: null });
    await visit('/admin/points');
    expect(shown()).toBeNull();
    expect(container.textContent).toContain('验证权限中...');
    await act(async () => useStore.setState({ userInfo: { id: 1, isAdmin: true } }));
    expect(shown()).toBe('admin');
  });

  it('the root path and the entry document go to the shop list; an unknown path renders nothing', async () => {
    await visit('/');
    expect(seenPath).toBe('/projects');
    act(() => root?.unmount());
    await visit('/index.html');
    expect(seenPath).toBe('/projects');
    act(() => root?.unmount());
    root = null;
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await visit('/no-such-page');
    expect(shown()).toBeNull();
    expect(seenPath).toBe('/no-such-page');
  });
});

describe('the start page', () => {
  it.each([
    ['/index.html', '', '/projects'],
    ['/', '', '/projects'],
    ['/index.html', '#/reset-password?token=t', null],
    ['/home', '', null],
    ['/login', '', null],
  ])('%s%s starts at %s', (pathname, hash, want) => {
    expect(startAddress(pathname, hash)).toBe(want);
  });

  it('a page loaded before the route table renders in the first pass; others load on their visit', async () => {
    const page = (name: string) => () => <div data-testid="page">{name}</div>;
    const routes = [
      { path: '/projects', guards: 'none' as const, load: async () => ({ default: page('projects') }) },
      { path: '/login', guards: 'none' as const, load: async () => ({ default: page('login') }) },
      { path: '/broken', guards: 'none' as const, load: () => Promise.reject(new Error('no chunk')) },
    ];
    await preloadPage('/index.html', routes);
    await expect(preloadPage('/broken', routes)).resolves.toBeUndefined();
    const table = routeTable(routes);
    const roots: Array<{ root: Root; container: HTMLElement }> = [];
    const mountAt = (path: string) => {
      const container = document.createElement('div');
      document.body.appendChild(container);
      const root = createRoot(container);
      roots.push({ root, container });
      act(() =>
        root.render(
          <MemoryRouter initialEntries={[path]}>
            <AppRoutes table={table} />
          </MemoryRouter>,
        ),
      );
      return () => container.querySelector('[data-testid="page"]')?.textContent ?? null;
    };
    try {
      expect(mountAt('/projects')()).toBe('projects');
      const login = mountAt('/login');
      expect(login()).toBeNull();
      await act(async () => {
        await new Promise((r) => setTimeout(r, 20));
      });
      expect(login()).toBe('login');
    } finally {
      for (const { root, container } of roots) {
        act(() => root.unmount());
        container.remove();
      }
    }
  });
});
