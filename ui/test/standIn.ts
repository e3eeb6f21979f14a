// Starts the local stand-in service on a free loopback port and points the service client at it.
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
