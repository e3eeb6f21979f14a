// The root component: providers, the signed-out rule, the frame and the route table, and the start-up
// work that runs once per document (gallery-folder repair, staging sweep) or once per token (catalogue).
import { Suspense, useEffect, useLayoutEffect, useRef } from 'react';
import { App as AntApp, ConfigProvider, Flex, Spin } from 'antd';
import zhCN from 'antd/locale/zh_CN';
import { Navigate, useLocation } from 'react-router-dom';
import { ErrorBoundary } from './ErrorBoundary';
import { accountOf, rememberLoginRedirect, signedOutDecision } from './guards';
import { MainLayout } from './MainLayout';
import { isDesktopShell } from '@core/host';
import { ensureBrowserHandle, ensureProjectGalleryDirs } from '@core/shop/projectFs';
import { AppRoutes } from './routes';
import { loadCatalogueOnSignIn, useStore } from '@core/session/store';
import { useSystemInit } from '@core/catalogue/useSystemInit';
import { clearAllCache } from '@core/catalogue/models-config';
import { CloseToTray } from './CloseToTrayDialog';
import { installGlobalHotkeys } from './globalHotkeys';

const GALLERY_REPAIR_FAILED = '[App] 自动补齐功能图库目录失败:';

function PageLoading() {
  return (
    <Flex align="center" justify="center" style={{ minHeight: 240 }}>
      <Spin description="页面加载中...">
        <div style={{ width: 120, height: 60 }} />
      </Spin>
    </Flex>
  );
}

/** Start-up work of the first render: staging sweep and gallery-folder repair of the current shop. */
function useStartupWork(): void {
  const done = useRef(false);
  useEffect(() => {
    if (done.current) return;
    done.current = true;
    const shop = useStore.getState().currentProject;
    const root = shop?.rootPath ?? '';
    if (root) {
      void import('@core/shop/stagingImageStore')
        .then(({ sweepStaging, STAGING_PAGE_KEYS, STAGING_RETENTION_DAYS }) =>
          sweepStaging(root, STAGING_RETENTION_DAYS, { pageKeys: STAGING_PAGE_KEYS }),
        )
        .then((removed) => {
          if (removed > 0) console.log('[staging] 启动时清理 ' + removed + ' 个过期文件');
        })
        .catch((e) => console.warn('[staging] startup sweep failed:', e));
    }
    if (!isDesktopShell() && shop) {
      void ensureBrowserHandle()
        .then(() => ensureProjectGalleryDirs(root))
        .catch((e) => console.warn(GALLERY_REPAIR_FAILED, e));
    }
    if (root) void ensureProjectGalleryDirs(root).catch((e) => console.warn(GALLERY_REPAIR_FAILED, e));
  }, []);
}

/** The catalogue load at sign-in, each time the token becomes a (different) value. */
function useCatalogueOnToken(): void {
  const token = useStore((s) => s.token);
  const loaded = useRef<string | null>(null);
  useEffect(() => {
    if (!token || loaded.current === token) return;
    loaded.current = token;
    void loadCatalogueOnSignIn().catch((e) => console.warn('[App] 任务类型/模型加载失败:', e));
  }, [token]);
}

/** The window's hot keys for the life of `App`; the F10 notices use the UI kit's modal. */
function useHotkeys(): void {
  const { modal } = AntApp.useApp();
  useEffect(
    () =>
      installGlobalHotkeys({
        reload: () => window.location.reload(),
        clearCache: clearAllCache,
        notify: (kind, text) =>
          kind === 'success' ? modal.success({ title: text }) : modal.error({ title: text }),
      }),
    [modal],
  );
}

function ResetLinkRedirect({ href }: { href: string }) {
  useLayoutEffect(() => {
    window.location.replace(href);
  }, [href]);
  return null;
}

function Shell() {
  useSystemInit();
  useHotkeys();
  useStartupWork();
  useCatalogueOnToken();
  const token = useStore((s) => s.token);
  const location = useLocation();
  const decision = signedOutDecision(token, location.pathname, window.location.hash);
  if (decision.kind === 'replaceLocation') return <ResetLinkRedirect href={decision.href} />;
  if (decision.kind === 'redirectToLogin') {
    // After an expired login the user record is still known: the page is kept for that account only.
    rememberLoginRedirect(decision.from, accountOf(useStore.getState().userInfo));
    return <Navigate to="/login" replace state={{ from: decision.from }} />;
  }
  return (
    <MainLayout>
      <ErrorBoundary>
        <Suspense fallback={<PageLoading />}>
          <AppRoutes />
        </Suspense>
      </ErrorBoundary>
    </MainLayout>
  );
}

export function App() {
  return (
    <ConfigProvider
      locale={zhCN}
      // The kit's default algorithm applies when none is named (naming it would load the theme module).
      theme={{ token: { colorPrimary: '#1677ff' } }}
      button={{ autoInsertSpace: false }}
    >
      <AntApp>
        <Shell />
        <CloseToTray />
      </AntApp>
    </ConfigProvider>
  );
}

export default App;
