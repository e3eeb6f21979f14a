// A small W3C WebDriver client over fetch: just the commands the desktop suites use.

export class WebDriverError extends Error {
  constructor(
    readonly error: string,
    message: string,
  ) {
    super(`${error}: ${message}`);
  }
}

async function command(method: 'GET' | 'POST' | 'DELETE', url: string, body?: unknown): Promise<unknown> {
  const res = await fetch(url, {
    method,
    headers: body === undefined ? undefined : { 'Content-Type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  const reply = (text ? JSON.parse(text) : {}) as { value?: unknown };
  const value = reply.value as { error?: string; message?: string } | null | undefined;
  if (!res.ok || (value && typeof value === 'object' && typeof value.error === 'string')) {
    throw new WebDriverError(value?.error ?? `http ${res.status}`, value?.message ?? text);
  }
  return reply.value;
}

export interface WindowRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export class WebDriverSession {
  private constructor(
    readonly driverUrl: string,
    readonly id: string,
    readonly capabilities: Record<string, unknown>,
  ) {}

  static async create(driverUrl: string, alwaysMatch: Record<string, unknown>): Promise<WebDriverSession> {
    const value = (await command('POST', `${driverUrl}/session`, { capabilities: { alwaysMatch } })) as {
      sessionId: string;
      capabilities: Record<string, unknown>;
    };
    return new WebDriverSession(driverUrl, value.sessionId, value.capabilities);
  }

  private url(path: string): string {
    return `${this.driverUrl}/session/${this.id}${path}`;
  }

  async navigate(url: string): Promise<void> {
    await command('POST', this.url('/url'), { url });
  }

  async currentUrl(): Promise<string> {
    return (await command('GET', this.url('/url'))) as string;
  }

  async title(): Promise<string> {
    return (await command('GET', this.url('/title'))) as string;
  }

  async windowRect(): Promise<WindowRect> {
    return (await command('GET', this.url('/window/rect'))) as WindowRect;
  }

  /** Runs a synchronous script in the page; its return value. */
  async execute<T = unknown>(script: string, args: unknown[] = []): Promise<T> {
    return (await command('POST', this.url('/execute/sync'), { script, args })) as T;
  }

  /** Runs a script whose last argument is the callback that ends it; the value passed to that callback. */
  async executeAsync<T = unknown>(script: string, args: unknown[] = []): Promise<T> {
    return (await command('POST', this.url('/execute/async'), { script, args })) as T;
  }

  /** PNG screenshot of the window's page, as bytes. */
  async screenshot(): Promise<Buffer> {
    const b64 = (await command('GET', this.url('/screenshot'))) as string;
    return Buffer.from(b64, 'base64');
  }

  async setTimeouts(timeouts: { script?: number; pageLoad?: number; implicit?: number }): Promise<void> {
    await command('POST', this.url('/timeouts'), timeouts);
  }

  async delete(): Promise<void> {
    await command('DELETE', this.url(''));
  }
}

/** Waits until the driver answers its status with ready. */
export async function waitForDriver(driverUrl: string, timeoutMs = 15000): Promise<void> {
  const until = Date.now() + timeoutMs;
  for (;;) {
    try {
      const value = (await command('GET', `${driverUrl}/status`)) as { ready?: boolean };
      if (value?.ready) return;
    } catch {
      // not listening yet
    }
    if (Date.now() > until) throw new Error(`WebDriver at ${driverUrl} did not become ready`);
    await new Promise((r) => setTimeout(r, 100));
  }
}
