// Build settings injected by the bundler (see vite.config.ts).
declare const __SERVICE_BASE_URL__: string;
declare const __PUBLIC_SERVICE_URL__: string;
declare const __PUBLIC_SITE_URL__: string;
declare const __HELP_DOC_URL__: string;
declare const __CONTACT_HOST__: string;
declare const __CONTACT_CARD_URL__: string;
declare const __PAYMENT_SOCKET_BASE_URL__: string;
declare const __SAMPLE_IMAGE_URL__: string;
declare const __RELEASE_SERVER_USER__: string;
declare const __RELEASE_SERVER_HOST__: string;
declare const __RELEASE_SERVER_DIR__: string;
