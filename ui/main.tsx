// The entry module, evaluated once per document load: the stores are created by importing them, then the
// reload check, the console filter and the mount of the application.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { BrowserRouter } from 'react-router-dom';
import '@core/app/globalStyles.css';
import { useReferenceImageStore, useStore } from '@core/session/store';
import { installConsoleFilter, runReloadCheck } from '@core/app/bootstrap';
import { installShopFolderAccess } from '@core/shop/projectFs/shopFsRegistry';
import { App } from '@core/app/App';
import { installFeatures } from '@core/app/installedFeatures';
import { preloadPage } from '@core/app/routes';
import { FEATURES } from './features';

// Both stores read their state from local storage when their module loads, before the reload check.
void useStore;
void useReferenceImageStore;
// The features' routes, menu entries, page keys and slots, before the reload check resets pages.
installFeatures(FEATURES);
runReloadCheck();
installConsoleFilter();
// A shop that becomes current gets its gallery folders repaired and its folder access attached.
installShopFolderAccess();

// The first page's chunk loads while the shell starts (a failure shows when the route renders it).
preloadPage(window.location.pathname);

// The router's transition-wrapped updates and relative paths inside splat routes are its defaults.
createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <BrowserRouter>
      <App />
    </BrowserRouter>
  </StrictMode>,
);
