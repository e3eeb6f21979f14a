// The local stand-in of the online service: HTTP under "/api/v1", the task and payment websockets,
// test switches and, optionally, the built interface. Binds to 127.0.0.1 only.
import { createServer } from 'node:http';
import { EventEmitter } from 'node:events';
import { readFile, stat } from 'node:fs/promises';
import path from 'node:path';
import { WebSocketServer } from 'ws';
import { createRouter, HttpError } from './lib/router.mjs';
import { createState, defaultSettings } from './lib/state.mjs';
import { payOrder } from './handlers/orders.mjs';
import { seedBillingRecord, seedTask } from './handlers/tasks.mjs';
import { createSwitches } from './lib/switches.mjs';
import handlerModules from './handlers/index.mjs';

export { HttpError };

const API_PREFIX = '/api/v1';
const MAX_BODY = 40 * 1024 * 1024;
const REQUEST_LOG_LIMIT = 500;

const MIME = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.woff2': 'font/woff2',
};

function readBody(req) {
  return new Promise((resolve, reject) => {
    const parts = [];
    let size = 0;
    req.on('data', (c) => {
      size += c.length;
      if (size > MAX_BODY) {
        reject(new HttpError(413, '请求体过大'));
        req.destroy();
        return;
      }
      parts.push(c);
    });
    req.on('end', () => resolve(Buffer.concat(parts)));
    req.on('error', reject);
  });
}

function parseBody(req, raw) {
  if (raw.length === 0) return undefined;
  const type = String(req.headers['content-type'] ?? '');
  if (type.includes('application/json') || type === '') {
    try {
      return JSON.parse(raw.toString('utf8'));
    } catch {
      if (type.includes('application/json')) throw new HttpError(400, 'JSON 解析失败');
    }
  }
  return raw;
}

function sendJson(res, status, body, headers = {}) {
  const text = JSON.stringify(body ?? null);
  res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', ...headers });
  res.end(text);
}

function cors(req, res) {
  res.setHeader('Access-Control-Allow-Origin', req.headers.origin ?? '*');
  res.setHeader('Vary', 'Origin');
  res.setHeader('Access-Control-Allow-Methods', 'GET, POST, PUT, PATCH, DELETE, OPTIONS');
  res.setHeader(
    'Access-Control-Allow-Headers',
    req.headers['access-control-request-headers'] ?? 'Authorization, Content-Type',
  );
  res.setHeader('Access-Control-Expose-Headers', 'retry-after, content-type');
  res.setHeader('Access-Control-Max-Age', '600');
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function serveStatic(staticDir, urlPath, res) {
  const root = path.resolve(staticDir);
  let rel;
  try {
    rel = decodeURIComponent(urlPath.split('?')[0]);
  } catch {
    rel = '/';
  }
  const target = path.resolve(root, '.' + path.posix.normalize('/' + rel));
  const inside = target === root || target.startsWith(root + path.sep);
  let file = inside ? target : null;
  if (file) {
    try {
      const s = await stat(file);
      if (!s.isFile()) file = null;
    } catch {
      file = null;
    }
  }
  // Deep links and reloads of path-based routes answer the entry document.
  if (!file) file = path.join(root, 'index.html');
  try {
    const bytes = await readFile(file);
    res.writeHead(200, { 'Content-Type': MIME[path.extname(file)] ?? 'application/octet-stream' });
    res.end(bytes);
  } catch {
    sendJson(res, 404, { detail: 'Not Found' });
  }
}

/**
 * Starts the stand-in. Resolves with {url, port, state, switches, close()}; `url` is the origin
 * (http://127.0.0.1:port), the REST base is `url + "/api/v1"`.
 */
export async function startService({ port = 0, staticDir, quiet = true } = {}) {
  const state = createState();
  state.events = new EventEmitter();
  state.events.setMaxListeners(1000);
  const switches = createSwitches();
  const router = createRouter();
  const wsRoutes = [];
  const ctxBase = {
    state,
    switches,
    ws: (pattern, onConnect, options = {}) => wsRoutes.push({ pattern, onConnect, accept: options.accept }),
  };
  for (const register of handlerModules) register(router, ctxBase);

  // Paths whose route serves files like a plain object store, without CORS headers.
  const plainFile = (fullPath) =>
    fullPath.startsWith(API_PREFIX + '/') &&
    router.match('GET', fullPath.slice(API_PREFIX.length))?.route?.cors === false;

  const server = createServer(async (req, res) => {
    const url = new URL(req.url ?? '/', 'http://127.0.0.1');
    const fullPath = url.pathname;
    if (!plainFile(fullPath)) cors(req, res);
    if (req.method === 'OPTIONS') {
      res.writeHead(204);
      res.end();
      return;
    }
    try {
      if (fullPath.startsWith('/__stand-in/')) {
        const raw = await readBody(req);
        let body;
        try {
          body = raw.length > 0 ? JSON.parse(raw.toString('utf8')) : undefined;
        } catch {
          throw new HttpError(400, 'JSON 解析失败');
        }
        return await control(req, res, fullPath, body);
      }
      if (fullPath === API_PREFIX || fullPath.startsWith(API_PREFIX + '/')) {
        return await api(req, res, fullPath.slice(API_PREFIX.length) || '/', url);
      }
      if (staticDir) return await serveStatic(staticDir, fullPath, res);
      sendJson(res, 404, { detail: 'Not Found' });
    } catch (e) {
      if (res.headersSent) return;
      if (e instanceof HttpError) sendJson(res, e.status, { detail: e.detail }, e.headers);
      else {
        if (!quiet) console.error('[stand-in] handler error:', e);
        sendJson(res, 500, { detail: '服务内部错误' });
      }
    }
  });

  async function api(req, res, apiPath, url) {
    const method = req.method ?? 'GET';
    const raw = await readBody(req);
    const body = parseBody(req, raw);
    const query = Object.fromEntries(url.searchParams.entries());
    const authHeader = String(req.headers.authorization ?? '');
    state.requests.push({
      method,
      path: apiPath,
      query,
      body: Buffer.isBuffer(body) ? { __bytes: body.length, contentType: req.headers['content-type'] } : body,
      hasAuthorization: authHeader.startsWith('Bearer '),
      // Whose session sent it (undefined when none), so that a test can tell two signed-in windows apart.
      userId: authHeader.startsWith('Bearer ') ? state.sessions.get(authHeader.slice(7)) : undefined,
      at: Date.now(),
    });
    if (state.requests.length > REQUEST_LOG_LIMIT) state.requests.shift();

    for (const rule of switches.take(method, apiPath)) {
      if (rule.delayMs) await sleep(rule.delayMs);
      if (rule.hold) await switches.hold();
      if (rule.drop) {
        req.socket.destroy();
        return;
      }
      if (rule.unauthorized) throw new HttpError(401, rule.detail ?? 'Could not validate credentials');
      if (rule.status) throw new HttpError(rule.status, rule.detail ?? '替身服务模拟失败');
    }

    const hit = router.match(method, apiPath);
    if (!hit) throw new HttpError(404, 'Not Found');
    if (hit.methodNotAllowed) throw new HttpError(405, 'Method Not Allowed');
    const token = authHeader.startsWith('Bearer ') ? authHeader.slice(7) : '';
    const userId = token ? state.sessions.get(token) : undefined;
    const user = userId !== undefined ? state.users.find((u) => u.id === userId) : undefined;
    if (hit.route.auth !== 'none' && !user) throw new HttpError(401, 'Could not validate credentials');
    if (hit.route.auth === 'admin' && !user.isAdmin) throw new HttpError(403, '需要管理员权限');
    const origin = `http://${req.headers.host ?? `127.0.0.1:${server.address().port}`}`;
    const ctx = {
      ...ctxBase,
      req,
      method,
      path: apiPath,
      params: hit.params,
      query,
      body,
      user,
      token,
      origin,
    };
    const out = await hit.route.handler(ctx);
    if (res.writableEnded || res.destroyed) return;
    if (out && out.__binary) {
      res.writeHead(out.status ?? 200, { 'Content-Type': out.type, 'Content-Length': out.bytes.length });
      res.end(out.bytes);
    } else if (out && out.__status) {
      sendJson(res, out.__status, out.body, out.headers);
    } else {
      sendJson(res, 200, out ?? {});
    }
  }

  async function control(req, res, p, body) {
    if (p === '/__stand-in/switches') {
      if (req.method === 'POST') {
        if (body && body.reset) switches.reset();
        if (body && body.release) switches.release();
        else if (body && (body.rules || body.rule)) switches.set(body.rules ?? body.rule);
        else if (body && !body.reset) switches.set(body);
        return sendJson(res, 200, { rules: switches.list() });
      }
      if (req.method === 'DELETE') {
        switches.reset();
        return sendJson(res, 200, { rules: [] });
      }
      return sendJson(res, 200, { rules: switches.list() });
    }
    if (p === '/__stand-in/requests') {
      if (req.method === 'DELETE') state.requests.length = 0;
      return sendJson(res, 200, { requests: state.requests });
    }
    if (p === '/__stand-in/answers') {
      if (req.method === 'DELETE') state.answerQueues.clear();
      if (req.method === 'POST') {
        const type = String(body?.taskType ?? body?.task_type ?? '');
        if (!type || !Array.isArray(body?.answers))
          return sendJson(res, 422, { detail: 'taskType 与 answers 必填' });
        const queue = state.answerQueues.get(type) ?? [];
        queue.push(...body.answers.map((a) => String(a)));
        state.answerQueues.set(type, queue);
      }
      return sendJson(res, 200, { queues: Object.fromEntries(state.answerQueues) });
    }
    if (p === '/__stand-in/task-availability' && req.method === 'POST') {
      if (body?.reset) for (const k of Object.keys(state.taskAvailability)) delete state.taskAvailability[k];
      for (const [k, v] of Object.entries(body ?? {}))
        if (k !== 'reset') state.taskAvailability[k] = v === true;
      return sendJson(res, 200, state.taskAvailability);
    }
    if (p === '/__stand-in/position-behaviour' && req.method === 'POST') {
      if (body?.reset) state.positionBehaviour.clear();
      for (const [id, b] of Object.entries(body?.positions ?? {})) state.positionBehaviour.set(id, b ?? {});
      return sendJson(res, 200, { positions: Object.fromEntries(state.positionBehaviour) });
    }
    if (p === '/__stand-in/task-failures') {
      if (req.method === 'DELETE' || body?.reset) {
        state.taskFailures.length = 0;
        state.taskTypeCounts.clear();
      }
      // Tasks are counted from the moment the rules are set.
      if (req.method === 'POST' && Array.isArray(body?.rules)) {
        state.taskFailures.push(...body.rules);
        state.taskTypeCounts.clear();
      }
      return sendJson(res, 200, { rules: state.taskFailures });
    }
    if (p === '/__stand-in/compose-requests') return sendJson(res, 200, { requests: state.composeRequests });
    if (p === '/__stand-in/task-behaviour' && req.method === 'POST') {
      Object.assign(state.taskBehaviour, body ?? {});
      return sendJson(res, 200, state.taskBehaviour);
    }
    const pay = /^\/__stand-in\/orders\/([^/]+)\/pay$/.exec(p);
    if (pay && req.method === 'POST') {
      const order = state.orders.find(
        (o) => o.orderNo === decodeURIComponent(pay[1]) || String(o.id) === pay[1],
      );
      if (!order) return sendJson(res, 404, { detail: '订单不存在' });
      payOrder(state, order);
      return sendJson(res, 200, { order });
    }
    if (p === '/__stand-in/settings') {
      if (req.method === 'POST') Object.assign(state.settings, body ?? {});
      if (req.method === 'DELETE') Object.assign(state.settings, defaultSettings());
      return sendJson(res, 200, state.settings);
    }
    if (p === '/__stand-in/seed' && req.method === 'POST') {
      seed(body ?? {});
      return sendJson(res, 200, { ok: true });
    }
    sendJson(res, 404, { detail: 'Not Found' });
  }

  /**
   * Replaces the announcements, administrator alerts or plans, and adds tasks and billing records for a
   * user named by `username` (default "seller").
   */
  function seed({ announcements, adminAlerts, plans, tasks, billingRecords, models }) {
    for (const m of Array.isArray(models) ? models : []) state.models.push(m);
    if (Array.isArray(announcements)) state.announcements = announcements;
    if (Array.isArray(adminAlerts)) state.adminAlerts = adminAlerts;
    if (Array.isArray(plans)) state.plans = plans;
    for (const t of Array.isArray(tasks) ? tasks : []) seedTask(state, t);
    for (const b of Array.isArray(billingRecords) ? billingRecords : []) seedBillingRecord(state, b);
  }

  const wss = new WebSocketServer({ noServer: true });
  server.on('upgrade', (req, socket, head) => {
    const p = new URL(req.url ?? '/', 'http://127.0.0.1').pathname;
    for (const r of wsRoutes) {
      const m = r.pattern.exec(p);
      if (!m) continue;
      if (r.accept && !r.accept()) break;
      wss.handleUpgrade(req, socket, head, (ws) => r.onConnect(ws, decodeURIComponent(m[1]), req));
      return;
    }
    socket.destroy();
  });

  // Clients keep an idle connection for the advertised time less a second; a long time here keeps a loaded
  // machine's late timers from reusing a connection the stand-in is just closing (ECONNRESET in a test).
  server.keepAliveTimeout = 60_000;
  server.headersTimeout = 66_000;

  const sockets = new Set();
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });

  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve());
  });
  const actualPort = server.address().port;
  return {
    url: `http://127.0.0.1:${actualPort}`,
    port: actualPort,
    state,
    switches,
    /** The registered routes: method, path as registered and the auth it needs. */
    routes: router.routes.map(({ method, path: routePath, auth }) => ({ method, path: routePath, auth })),
    /** Seeds lists as the control "/__stand-in/seed" does. */
    seed,
    close: () =>
      new Promise((resolve) => {
        state.events.emit('shutdown');
        for (const c of wss.clients) c.terminate();
        wss.close();
        for (const s of sockets) s.destroy();
        server.close(() => resolve());
      }),
  };
}
