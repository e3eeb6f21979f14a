/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';

/**
 * Imports name the room they reach (`@core/tasks/...`, `@media/...`); the same table is in tsconfig.json.
 * ESLint's import zones (eslint.config.js) hold the direction between the rooms.
 */
export const ROOMS = [
  'core',
  'media',
  'kit',
  'drawing',
  'ecommerce',
  'video',
  'tasks',
  'admin',
  'test',
] as const;
export const roomAliases = Object.fromEntries(
  ROOMS.map((room) => ['@' + room, fileURLToPath(new URL('./ui/' + room, import.meta.url))]),
);

// Build settings of the interface come from the environment at build time. Without them the
// build talks to the local stand-in service on loopback.
// Below the system's ephemeral port range, so a client connection never holds the port the tests need.
const STAND_IN = `http://127.0.0.1:${process.env.STAND_IN_PORT || 18600}`;
const setting = (name: string, fallback: string) =>
  JSON.stringify(process.env[name] && process.env[name] !== '' ? process.env[name] : fallback);

export default defineConfig({
  root: 'ui',
  base: '/',
  plugins: [react()],
  resolve: { alias: roomAliases },
  define: {
    __SERVICE_BASE_URL__: setting('SERVICE_BASE_URL', STAND_IN),
    __PUBLIC_SERVICE_URL__: setting('PUBLIC_SERVICE_URL', STAND_IN),
    __PUBLIC_SITE_URL__: setting('PUBLIC_SITE_URL', STAND_IN),
    __HELP_DOC_URL__: setting('HELP_DOC_URL', `${STAND_IN}/help`),
    __CONTACT_HOST__: setting('CONTACT_HOST', '127.0.0.1'),
    __CONTACT_CARD_URL__: setting('CONTACT_CARD_URL', ''),
    __RELEASE_SERVER_USER__: setting('RELEASE_SERVER_USER', 'deploy'),
    __RELEASE_SERVER_HOST__: setting('RELEASE_SERVER_HOST', '127.0.0.1'),
    __RELEASE_SERVER_DIR__: setting('RELEASE_SERVER_DIR', '/opt/ambermoor'),
    __PAYMENT_SOCKET_BASE_URL__: setting('PAYMENT_SOCKET_BASE_URL', ''),
    __SAMPLE_IMAGE_URL__: setting('SAMPLE_IMAGE_URL', ''),
  },
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    assetsDir: 'assets',
    chunkSizeWarningLimit: 4096,
    rollupOptions: {
      // A chunk made for a folder's index module is named after the folder (fileSystem-….js, not index-….js),
      // so each page's or feature's chunk can be told by its name (bench/, the browser suite).
      output: {
        chunkFileNames: (chunk: { name: string; facadeModuleId?: string | null }) => {
          const id = chunk.facadeModuleId ?? '';
          const folder = /\/([^/]+)\/index\.tsx?$/.exec(id)?.[1];
          return `assets/${folder ?? '[name]'}-[hash].js`;
        },
      },
    },
  },
  server: { port: 5173, host: '127.0.0.1' },
  test: {
    root: '.',
    include: ['ui/**/*.test.{ts,tsx}', 'tests/service/**/*.test.{ts,mjs}'],
    exclude: ['ui/e2e/**', 'node_modules/**'],
    environment: 'jsdom',
    setupFiles: ['ui/test/setup.ts'],
    // Generous for a loaded two-core machine; waits inside tests end on their conditions.
    testTimeout: 60000,
  },
});
