// Sign-in, registration and password reset: the page at "/login", open without a token.
import type { FeatureManifest } from '@core/app/manifest';

export const signInManifest: FeatureManifest = {
  id: 'signIn',
  routes: [
    { path: '/login', guards: 'none', load: () => import('./Login').then((m) => ({ default: m.Login })) },
  ],
};
