// Build settings of the interface, injected by the bundler from the environment at build time (see
// vite.config.ts). This is the only module that reads the injected constants.

/** Origin of the online service for the desktop build (scheme, host and port, no trailing slash). */
export const SERVICE_BASE_URL: string = trimSlash(__SERVICE_BASE_URL__);
/** Secure origin of the public service; a plain-browser build uses it for its websockets. */
export const PUBLIC_SERVICE_URL: string = trimSlash(__PUBLIC_SERVICE_URL__);
/** Operator settings shown by the layout: public web site, help document, contact host and card. */
export const PUBLIC_SITE_URL: string = __PUBLIC_SITE_URL__;
export const HELP_DOC_URL: string = __HELP_DOC_URL__;
export const CONTACT_HOST: string = __CONTACT_HOST__;
export const CONTACT_CARD_URL: string = __CONTACT_CARD_URL__;
/** Operator settings of the release page's manual-copy hint: server account, address and installation folder. */
export const RELEASE_SERVER_USER: string = __RELEASE_SERVER_USER__;
export const RELEASE_SERVER_HOST: string = __RELEASE_SERVER_HOST__;
export const RELEASE_SERVER_DIR: string = __RELEASE_SERVER_DIR__;

/** Optional base of the payment websocket in a plain browser; empty: the page's own origin. */
export const PAYMENT_SOCKET_BASE_URL: string = trimSlash(__PAYMENT_SOCKET_BASE_URL__);

/** Optional address of the example picture that the text-to-image page shows; empty: the bundled one. */
export const SAMPLE_IMAGE_URL: string = __SAMPLE_IMAGE_URL__;

function trimSlash(value: string): string {
  return value.replace(/\/+$/, '');
}
