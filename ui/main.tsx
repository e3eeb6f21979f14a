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
import { preloadPage, startAddress } from '@core/app/routes';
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

// The start page's address and module are in place before the mount, so the first render shows the frame
// with the page in one pass (a failure to load shows when the route renders it).
const start = startAddress(window.location.pathname, window.location.hash);
if (start) window.history.replaceState(null, '', start);
// The router's transition-wrapped updates and relative paths inside splat routes are its defaults.
void preloadPage(window.location.pathname).then(() => {
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <BrowserRouter>
        <App />
      </BrowserRouter>
    </StrictMode>,
  );
});
