// A tiny router: paths with ":name" segments, one handler per method and path. Routes under the
// administrative paths take their role from the access table (lib/access.mjs).
import { routeAuth } from './access.mjs';

export function createRouter() {
  const routes = [];
  const add =
    (method) =>
    (path, handler, options = {}) => {
      if (routes.some((r) => r.method === method && r.path === path))
        throw new Error(`[stand-in] ${method} ${path} is registered twice`);
      const names = [];
      const pattern = path
        .split('/')
        .map((seg) => {
          if (seg.startsWith(':')) {
            names.push(seg.slice(1));
            return '([^/]+)';
          }
          return seg.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
        })
        .join('/');
      routes.push({
        method,
        path,
        regex: new RegExp(`^${pattern}$`),
        names,
        handler,
        auth: routeAuth(method, path, options.auth),
        // false: answered without CORS headers (files served like a plain object store).
        cors: options.cors ?? true,
      });
    };
  return {
    get: add('GET'),
    post: add('POST'),
    put: add('PUT'),
    patch: add('PATCH'),
    delete: add('DELETE'),
    routes,
    match(method, path) {
      let pathMatched = false;
      for (const r of routes) {
        const m = r.regex.exec(path);
        if (!m) continue;
        pathMatched = true;
        if (r.method !== method) continue;
        const params = {};
        r.names.forEach((n, i) => (params[n] = decodeURIComponent(m[i + 1])));
        return { route: r, params };
      }
      return pathMatched ? { methodNotAllowed: true } : null;
    },
  };
}

/** An error a handler throws to answer with a status and a `detail`. */
export class HttpError extends Error {
  constructor(status, detail, headers = {}) {
    super(typeof detail === 'string' ? detail : 'error');
    this.status = status;
    this.detail = detail;
    this.headers = headers;
  }
}
