// The role check of every administrative route: one table (lib/access.mjs) names each method and path; a
// seller's token gets 403 on the administrators' routes and an administrator's does not; the shared reads
// answer the seller without provider keys, whatever the query; and a route under an administrative path
// that the table does not name cannot be registered.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startService } from './index.mjs';
import { ACCESS_TABLE, isAdministrativePath, routeAuth } from './lib/access.mjs';
import { createRouter } from './lib/router.mjs';

let service;
const tokens = {};

async function signIn(username, password) {
  const res = await fetch(service.url + '/api/v1/auth/login', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username, password }),
  });
  return (await res.json()).access_token;
}

async function call(method, p, as, body) {
  const res = await fetch(service.url + '/api/v1' + p, {
    method,
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${tokens[as]}` },
    body: method === 'GET' || method === 'DELETE' ? undefined : JSON.stringify(body ?? {}),
  });
  const type = res.headers.get('content-type') ?? '';
  return { status: res.status, body: type.includes('json') ? await res.json() : null };
}

// Ids that name no record, so an administrator's call changes nothing (a 404 or 422 is fine here).
const concrete = (p) =>
  p
    .replace(':target', 'celery')
    .replace(':step', 'nothing')
    .replace(/:[a-zA-Z]+/g, '999999');

/** Every key name anywhere in a reply. */
function keysOf(value, out = new Set()) {
  if (Array.isArray(value)) value.forEach((v) => keysOf(v, out));
  else if (value && typeof value === 'object') {
    for (const [k, v] of Object.entries(value)) {
      out.add(k);
      keysOf(v, out);
    }
  }
  return out;
}

beforeAll(async () => {
  service = await startService({ port: 0 });
  tokens.seller = await signIn('seller', 'seller123');
  tokens.admin = await signIn('admin', 'admin123');
});
afterAll(() => service.close());

describe('administrative routes', () => {
  const adminRows = ACCESS_TABLE.filter(([, , role]) => role === 'admin');
  const sharedRows = ACCESS_TABLE.filter(([, , role]) => role === 'shared');

  it.each(adminRows.map(([m, p]) => [`${m} ${p}`, m, p]))(
    '%s: a seller gets 403, an administrator passes the check',
    async (_name, method, p) => {
      const asSeller = await call(method, concrete(p), 'seller');
      expect(asSeller.status).toBe(403);
      const asAdmin = await call(method, concrete(p), 'admin');
      expect([401, 403]).not.toContain(asAdmin.status);
    },
  );

  it.each(sharedRows.filter(([m]) => m === 'GET').map(([m, p]) => [`${m} ${p}`, p]))(
    '%s answers a seller without keys, also when the query asks for them',
    async (_name, p) => {
      const reply = await call('GET', p + '?include_sensitive=true', 'seller');
      expect(reply.status).toBe(200);
      const keys = keysOf(reply.body);
      expect(keys.has('api_key')).toBe(false);
      expect(keys.has('api_headers')).toBe(false);
    },
  );

  it('the model list gives an administrator who asks the masked keys, and the start-up read none', async () => {
    const list = await call('GET', '/admin/models?include_sensitive=true', 'admin');
    const banana = list.body.items.find((m) => m.model_name === 'nano-banana-2');
    expect(banana.api_key).toMatch(/\*\*\*\*/);
    expect(banana.api_key).not.toBe(service.state.models.find((m) => m.id === banana.id).api_key);
    const plain = await call('GET', '/admin/models', 'admin');
    expect(keysOf(plain.body).has('api_key')).toBe(false);
    const init = await call('GET', '/admin/models/system/init', 'admin');
    expect(keysOf(init.body).has('api_key')).toBe(false);
    expect(keysOf(init.body).has('api_headers')).toBe(false);
  });

  it('every route under an administrative path is in the table with its role, and each row is a route', () => {
    const registered = service.routes.filter((r) => isAdministrativePath(r.path));
    const named = new Map(ACCESS_TABLE.map(([m, p, role]) => [`${m} ${p}`, role]));
    for (const r of registered) {
      expect(named.has(`${r.method} ${r.path}`), `${r.method} ${r.path}`).toBe(true);
      if (named.get(`${r.method} ${r.path}`) === 'admin') expect(r.auth).toBe('admin');
      else expect(r.auth).not.toBe('admin');
    }
    const seen = new Set(registered.map((r) => `${r.method} ${r.path}`));
    expect([...named.keys()].filter((k) => !seen.has(k))).toEqual([]);
  });

  it('a new route under an administrative path without a table row, or against its row, is refused', () => {
    const r = createRouter();
    expect(() => r.post('/admin/models/:id/export', () => ({}))).toThrow(/lacks a role/);
    expect(() => r.get('/automation/runs/:id/log', () => ({}))).toThrow(/lacks a role/);
    expect(() => r.get('/admin/models', () => ({}), { auth: 'admin' })).toThrow(/shared/);
    expect(() => r.post('/admin/models', () => ({}), { auth: 'user' })).toThrow(/administrative/);
    expect(routeAuth('GET', '/orders/plans', undefined)).toBe('user');
    r.get('/admin/models/:id', () => ({}));
    expect(() => r.get('/admin/models/:id', () => ({}))).toThrow(/twice/);
  });
});
