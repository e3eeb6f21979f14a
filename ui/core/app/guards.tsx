// The shell's routing decisions: where a signed-out visit goes, the shop guard and the admin guard.
// The decisions are plain functions so they can be checked without rendering; the guards render them.
import { useEffect, type ReactNode } from 'react';
import { App as AntApp, Flex, Spin } from 'antd';
import { Navigate, useLocation, useNavigate } from 'react-router-dom';
import { useStore, type UserInfo } from '@core/session/store';
import { sessionStore } from '@core/session/storage';

/** Session key holding the path that a signed-out visit asked for. */
export const LOGIN_REDIRECT_KEY = 'amq_login_redirect';
/** Session key naming the account that left that path (empty when none was known). */
export const LOGIN_REDIRECT_ACCOUNT_KEY = 'amq_login_redirect_account';
export const ADMIN_ONLY_TEXT = '无权访问：该功能仅限管理员使用';

/**
 * The entry document's own path: the desktop window opens the interface there. It stands for "/", so a
 * start is not remembered as a page to return to after signing in.
 */
export const ENTRY_DOCUMENT_PATH = '/index.html';

/** Paths that render without a token: the sign-in page and the shop list. */
const OPEN_PATHS = new Set(['/login', '/projects', '/', ENTRY_DOCUMENT_PATH]);

export type SignedOutDecision =
  { kind: 'render' } | { kind: 'replaceLocation'; href: string } | { kind: 'redirectToLogin'; from: string };

/** What the application shows for a path, given the token (decided during render). */
export function signedOutDecision(token: string | null, pathname: string, hash: string): SignedOutDecision {
  if (token) return { kind: 'render' };
  if (hash.startsWith('#/reset-password') && pathname !== '/login') {
    return { kind: 'replaceLocation', href: '/login' + hash };
  }
  if (!OPEN_PATHS.has(pathname)) return { kind: 'redirectToLogin', from: pathname };
  return { kind: 'render' };
}

/** The account a user record stands for: its id as text, else its user name, else empty. */
export function accountOf(user: UserInfo | null | undefined): string {
  if (!user) return '';
  if (user.id !== undefined && user.id !== null && user.id !== '') return String(user.id);
  return typeof user.username === 'string' ? user.username : '';
}

/** Remembers the page a signed-out visit asked for, and the account still known then (an expired login). */
export function rememberLoginRedirect(path: string, account: string): void {
  // Storage unavailable: the navigation state still carries the path.
  sessionStore.set(LOGIN_REDIRECT_KEY, path);
  sessionStore.set(LOGIN_REDIRECT_ACCOUNT_KEY, account);
}

/** Forgets the return target (after a successful sign-in). */
export function forgetLoginRedirect(): void {
  sessionStore.remove(LOGIN_REDIRECT_KEY);
  sessionStore.remove(LOGIN_REDIRECT_ACCOUNT_KEY);
}

export const DEFAULT_SIGNED_IN_PAGE = '/projects';

/**
 * Where a successful sign-in goes: the return target (the navigation state's `from`, else the stored
 * path) when it is a page of the route table and it was left by this account or by no known account;
 * else the shop list. So a sign-in never lands on an empty content area or on another account's page.
 */
export function signInTarget(
  from: unknown,
  storedRedirect: string | null,
  leftBy: string | null,
  account: string,
  isRoute: (path: string) => boolean,
): string {
  const target = typeof from === 'string' && from !== '' ? from : storedRedirect;
  if (!target || target === '/login' || target === '/') return DEFAULT_SIGNED_IN_PAGE;
  if (leftBy && leftBy !== account) return DEFAULT_SIGNED_IN_PAGE;
  return isRoute(target) ? target : DEFAULT_SIGNED_IN_PAGE;
}

export type ShopGuardDecision = 'render' | 'redirect';

export function shopGuardDecision(currentProject: unknown, pathname: string): ShopGuardDecision {
  if (currentProject) return 'render';
  return pathname === '/projects' ? 'render' : 'redirect';
}

export type AdminGuardDecision = 'verifying' | 'render' | 'denied';

export function adminGuardDecision(user: UserInfo | null | undefined): AdminGuardDecision {
  if (!user) return 'verifying';
  return user.isAdmin === true ? 'render' : 'denied';
}

function CheckingSpinner() {
  return (
    <Flex align="center" justify="center" style={{ height: '100%', minHeight: 320 }}>
      <Spin size="large" description="验证权限中...">
        <div style={{ width: 120, height: 80 }} />
      </Spin>
    </Flex>
  );
}

/** Shop guard: pages behind it need a current shop; without one the user goes to the shop list. */
export function ProjectRoute({ children }: { children: ReactNode }) {
  const currentProject = useStore((s) => s.currentProject);
  const location = useLocation();
  if (shopGuardDecision(currentProject, location.pathname) === 'render') return <>{children}</>;
  return <Navigate to="/projects" replace state={{ from: location.pathname }} />;
}

/** Admin guard: what the interface shows only; the service decides on its own who may call it. */
export function AdminRoute({ children }: { children: ReactNode }) {
  const user = useStore((s) => s.userInfo);
  const navigate = useNavigate();
  const { message } = AntApp.useApp();
  const decision = adminGuardDecision(user);
  useEffect(() => {
    if (decision !== 'denied') return;
    message.error(ADMIN_ONLY_TEXT);
    navigate('/', { replace: true });
  }, [decision, message, navigate]);
  if (decision === 'render') return <>{children}</>;
  return <CheckingSpinner />;
}
