// Typed access to the stand-in service (plain JavaScript) for the end-to-end suites.
// @ts-expect-error -- the stand-in ships no type declarations
import { startService as startUntyped } from '../../tests/service/index.mjs';
// @ts-expect-error -- the stand-in ships no type declarations
import { hashPassword as hashUntyped } from '../../tests/service/lib/state.mjs';

/** Sets a seeded account's password again (suites share one stand-in; one of them changes a password). */
export function setPassword(service: StandInService, username: string, password: string): void {
  const users = service.state.users as Array<{ username: string; password: unknown }>;
  const user = users.find((u) => u.username === username);
  if (!user) throw new Error('no such account: ' + username);
  user.password = hashUntyped(password);
}

export interface StandInRequest {
  method: string;
  path: string;
  query: Record<string, string>;
  body: unknown;
  hasAuthorization: boolean;
  at: number;
}

export interface StandInService {
  url: string;
  port: number;
  /** The stand-in's in-memory state (accounts, captchas, reset tokens, requests, ...). */
  state: {
    captchas: Map<string, { x: number; y: number; verified: boolean }>;
    resetTokens: Map<string, number>;
    loginFailures: Map<string, { count: number; until: number }>;
    functionEntries: Record<string, { is_open_to_users: boolean }>;
    requests: StandInRequest[];
    [key: string]: unknown;
  };
  switches: {
    set(rule: unknown): void;
    reset(): void;
    /** How many requests a `hold` rule holds now; `release` lets them all go on. */
    heldCount(): number;
    release(): void;
  };
  /** Seeds lists as the control "/__stand-in/seed" does ({tasks, billingRecords, announcements, ...}). */
  seed(lists: Record<string, unknown>): void;
  close(): Promise<void>;
}

export function startService(options: {
  port?: number;
  staticDir?: string;
  quiet?: boolean;
}): Promise<StandInService> {
  return startUntyped(options) as Promise<StandInService>;
}
