// Starts the local stand-in service on a free loopback port and points the service client at it.
import { afterAll, beforeAll } from 'vitest';
import { http } from '@core/service/apiClient';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { startService } from '../../tests/service/index.mjs';

export interface StandIn {
  url: string;
  port: number;
  state: any;
  switches: { set(rule: unknown): void; reset(): void; release(): void; heldCount(): number };
  close(): Promise<void>;
}

export async function startStandIn(): Promise<StandIn> {
  const service = (await startService({ port: 0 })) as StandIn;
  http.defaults.baseURL = service.url + '/api/v1';
  return service;
}

/**
 * The stand-in for a whole file: started before the file's first test (with a token of `username` when one
 * is named), closed after its last. Its fields are set once the tests run.
 */
export function fileStandIn(username?: string, password?: string): { service: StandIn; token: string } {
  const held = { service: undefined as unknown as StandIn, token: '' };
  beforeAll(async () => {
    held.service = await startStandIn();
    if (username) held.token = await tokenFor(held.service, username, password);
  });
  afterAll(() => held.service.close());
  return held;
}

/** Signs in directly (without the client) and answers the token. */
export async function tokenFor(
  service: StandIn,
  username = 'seller',
  password = 'seller123',
): Promise<string> {
  const res = await fetch(service.url + '/api/v1/auth/login', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username, password }),
  });
  const body = await res.json();
  return body.access_token as string;
}

/** The last request the stand-in saw. */
export function lastRequest(service: StandIn): {
  method: string;
  path: string;
  query: Record<string, string>;
  body: any;
  hasAuthorization: boolean;
} {
  return service.state.requests[service.state.requests.length - 1];
}
