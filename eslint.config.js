import { readdirSync } from 'node:fs';
import js from '@eslint/js';
import globals from 'globals';
import tseslint from 'typescript-eslint';
import reactHooks from 'eslint-plugin-react-hooks';
import importX from 'eslint-plugin-import-x';
import { createTypeScriptImportResolver } from 'eslint-import-resolver-typescript';

// The interface's rooms, lowest first. A room imports only from itself and the rooms before it; the last four
// are features that never import one another.
const LOWER_TO_HIGHER = ['core', 'media', 'kit', 'drawing'];
const FEATURE_ROOMS = ['ecommerce', 'video', 'tasks', 'admin'];
const ROOMS = [...LOWER_TO_HIGHER, ...FEATURE_ROOMS];

/** Rooms a room must not import from. */
function forbiddenFor(room) {
  const level = LOWER_TO_HIGHER.indexOf(room);
  if (level >= 0) return ROOMS.slice(level + 1);
  return FEATURE_ROOMS.filter((r) => r !== room);
}

// The studios of the e-commerce room, one folder each (a new folder is a studio too): none imports another;
// what two of them share lives in ecommerce/sets (or lower, in kit).
const STUDIOS = readdirSync(new URL('./ui/ecommerce', import.meta.url), { withFileTypes: true })
  .filter((d) => d.isDirectory() && d.name !== 'sets')
  .map((d) => d.name);

const zones = [
  ...ROOMS.map((room) => ({
    target: `./ui/${room}`,
    from: forbiddenFor(room).map((r) => `./ui/${r}`),
    message: `Imports run core <- media <- kit <- drawing <- ecommerce / video / tasks / admin: ui/${room} may not import this.`,
  })),
  ...STUDIOS.map((studio) => ({
    target: `./ui/ecommerce/${studio}`,
    from: './ui/ecommerce',
    except: [`./${studio}`, './sets'],
    message: 'Studios never import one another: move what they share into ui/ecommerce/sets or ui/kit.',
  })),
];

const HOST_IPC = {
  group: ['@core/host/ipc', '**/host/ipc'],
  message: 'Call the host through the typed commands of @core/host.',
};
const RAW_CLIENT = {
  group: ['@core/service/apiClient', '**/core/service/apiClient'],
  importNames: ['apiClient', 'http', 'getBinary', 'sendDirect'],
  message: "Call the service through the feature's api.ts over the endpoint wrappers of @core/service/api.",
};

export default tseslint.config(
  { ignores: ['dist', 'node_modules', 'build'] },
  {
    extends: [js.configs.recommended, ...tseslint.configs.recommended],
    files: ['ui/**/*.{ts,tsx}', 'tests/**/*.{ts,mjs,js}', 'bench/**/*.{mjs,js}'],
    languageOptions: { ecmaVersion: 2022, globals: { ...globals.browser, ...globals.node } },
    plugins: { 'react-hooks': reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      '@typescript-eslint/no-explicit-any': 'off',
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
    },
  },
  {
    // The direction between the rooms, judged on resolved paths (aliases and relative paths alike).
    files: ['ui/**/*.{ts,tsx}'],
    plugins: { 'import-x': importX },
    settings: {
      'import-x/resolver-next': [createTypeScriptImportResolver({ project: './tsconfig.json' })],
      // The files the import rules read for what a module imports (no-cycle follows them).
      'import-x/extensions': ['.ts', '.tsx'],
      'import-x/parsers': { '@typescript-eslint/parser': ['.ts', '.tsx'] },
    },
    rules: {
      'import-x/no-restricted-paths': ['error', { zones }],
      'import-x/no-unresolved': ['error', { ignore: ['\\.mjs$'] }],
      // A cycle (type-only ones included) means two modules that belong together, or a piece to move down.
      'import-x/no-cycle': ['error', { ignoreExternal: true, includeTypes: true }],
    },
  },
  {
    // Every package imported is declared in package.json: the interface takes only `dependencies`, the tests,
    // their equipment, the stand-in service and the benchmarks may take `devDependencies` too.
    files: ['ui/**/*.{ts,tsx}', 'tests/**/*.{ts,mjs,js}', 'bench/**/*.{ts,mjs,js}'],
    plugins: { 'import-x': importX },
    rules: {
      'import-x/no-extraneous-dependencies': [
        'error',
        {
          devDependencies: ['**/*.test.{ts,tsx}', 'ui/test/**', 'ui/e2e/**', 'tests/**', 'bench/**'],
          optionalDependencies: false,
          peerDependencies: false,
        },
      ],
    },
  },
  {
    // Only the host room calls the host by command name; everything else uses its typed functions.
    files: ['ui/**/*.{ts,tsx}'],
    ignores: ['ui/core/host/**'],
    rules: { 'no-restricted-imports': ['error', { patterns: [HOST_IPC] }] },
  },
  {
    // Only the endpoint wrappers of ui/core/service send requests; features reach them through their api.ts.
    // Tests may point the client at the stand-in.
    files: ['ui/**/*.{ts,tsx}'],
    ignores: ['ui/core/host/**', 'ui/core/service/**', 'ui/**/*.test.{ts,tsx}', 'ui/test/**', 'ui/e2e/**'],
    rules: { 'no-restricted-imports': ['error', { patterns: [HOST_IPC, RAW_CLIENT] }] },
  },
);
