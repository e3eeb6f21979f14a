// What the main-image press benchmark's sources expect of a page when they load: in-memory storages and the
// build settings the interface's build defines (the service is never called).
function memoryStorage() {
  const map = new Map();
  return {
    getItem: (k) => (map.has(k) ? map.get(k) : null),
    setItem: (k, v) => map.set(k, String(v)),
    removeItem: (k) => map.delete(k),
    key: (i) => [...map.keys()][i] ?? null,
    get length() {
      return map.size;
    },
    clear: () => map.clear(),
  };
}
globalThis.localStorage = memoryStorage();
globalThis.sessionStorage = memoryStorage();
for (const name of [
  '__SERVICE_BASE_URL__',
  '__PUBLIC_SERVICE_URL__',
  '__PUBLIC_SITE_URL__',
  '__HELP_DOC_URL__',
  '__CONTACT_HOST__',
  '__CONTACT_CARD_URL__',
  '__PAYMENT_SOCKET_BASE_URL__',
  '__RELEASE_SERVER_USER__',
  '__RELEASE_SERVER_HOST__',
  '__RELEASE_SERVER_DIR__',
  '__SAMPLE_IMAGE_URL__',
])
  globalThis[name] = 'http://127.0.0.1:9';
