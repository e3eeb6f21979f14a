/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';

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

/**
 * Named imports from the UI kit's barrels (`antd`, `@ant-design/icons`) become imports of each component's own
 * module. The barrel re-exports every component that any chunk uses, so a page that imported it loaded them
 * all: the first screen would fetch the table, select, tabs … of pages it never shows.
 */
function componentImports(): Plugin {
  const barrels: Record<string, { dir: string; index: string }> = {
    antd: { dir: 'antd/es', index: 'node_modules/antd/es/index.js' },
    '@ant-design/icons': {
      dir: '@ant-design/icons/es/icons',
      index: 'node_modules/@ant-design/icons/es/icons/index.js',
    },
  };
  const maps = new Map<string, Map<string, string>>();
  const mapOf = (barrel: string) => {
    let map = maps.get(barrel);
    if (!map) {
      const { dir, index } = barrels[barrel];
      const source = readFileSync(fileURLToPath(new URL('./' + index, import.meta.url)), 'utf8');
      map = new Map();
      for (const m of source.matchAll(/export \{ default as (\w+) \} from ['"]\.\/([\w/-]+)['"]/g))
        map.set(m[1], `${dir}/${m[2]}`);
      maps.set(barrel, map);
    }
    return map;
  };
  const IMPORT = /import\s*\{([^}]*)\}\s*from\s*(['"])(antd|@ant-design\/icons)\2;?/g;
  return {
    name: 'component-imports',
    apply: 'build',
    transform(code, id) {
      if (id.includes('/node_modules/') || !/\.[jt]sx?$/.test(id) || !IMPORT.test(code)) return null;
      IMPORT.lastIndex = 0;
      const out = code.replace(IMPORT, (_whole, names: string, _q: string, barrel: string) => {
        const map = mapOf(barrel);
        const own: string[] = [];
        const rest: string[] = [];
        for (const raw of names.split(',')) {
          const imported = raw.trim();
          if (!imported) continue;
          const [name, local = name] = imported.split(/\s+as\s+/);
          const path = map.get(name);
          if (path && !imported.startsWith('type ')) own.push(`import ${local} from '${path}';`);
          else rest.push(imported);
        }
        return own.join(' ') + (rest.length > 0 ? ` import { ${rest.join(', ')} } from '${barrel}';` : '');
      });
      return { code: out, map: null };
    },
  };
}

/**
 * The entry chunk stays out of the lists of modules a lazy chunk preloads. The entry is already running when
 * any lazy chunk loads, but the preload helper knows only `<link>` elements, so it would add a module preload
 * for it and the web view would fetch the entry's megabyte again at each first visit of a page.
 */
function entryNotPreloaded() {
  const entries = new Set<string>();
  const plugin: Plugin = {
    name: 'entry-not-preloaded',
    apply: 'build',
    generateBundle: {
      order: 'pre',
      handler(_options, bundle) {
        for (const file of Object.values(bundle))
          if (file.type === 'chunk' && file.isEntry) entries.add(file.fileName);
      },
    },
  };
  const resolveDependencies = (_file: string, deps: string[]) => deps.filter((dep) => !entries.has(dep));
  return { plugin, resolveDependencies };
}
const entryPreload = entryNotPreloaded();

export default defineConfig({
  root: 'ui',
  base: '/',
  plugins: [react(), componentImports(), entryPreload.plugin],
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
    modulePreload: { resolveDependencies: entryPreload.resolveDependencies },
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
    // Generous for a loaded two-core machine (jsdom pages render many times slower there); waits inside
    // tests end on their conditions.
    testTimeout: 120000,
    hookTimeout: 60000,
  },
});
