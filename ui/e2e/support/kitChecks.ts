// The kit's run as both end-to-end suites give it (the stand-in, a seller's token, the shop folder) and what
// the stand-in must have seen of it: one drawing at 3:4 2K (1728 × 2304) whose main image is the intake's
// upright picture, uploaded to the stand-in.
import { expect } from 'vitest';
import type { KitScenarioInput, KitScenarioReport } from '../scenarios/kitScenario';
import type { StandInService } from '../standIn';

/** The kit scenario's input: the stand-in, a token of the seller signed in there, and the shop folder. */
export async function kitInput(service: StandInService, rootPath: string): Promise<KitScenarioInput> {
  const res = await fetch(service.url + '/api/v1/auth/login', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username: 'seller', password: 'seller123' }),
  });
  const token = ((await res.json()) as { access_token: string }).access_token;
  return { serviceUrl: service.url, token, models: service.state.models as unknown[], rootPath };
}

function pngSize(bytes: Uint8Array): { width: number; height: number } {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return { width: view.getUint32(16), height: view.getUint32(20) };
}

export function checkKitRun(service: StandInService, report: KitScenarioReport): void {
  expect(report.failures).toEqual([]);
  const drawings = service.state.requests.filter((r) => r.method === 'POST' && r.path === '/tasks/drawing');
  expect(drawings).toHaveLength(1);
  const body = drawings[0].body as Record<string, any>;
  expect(body).toMatchObject({ width: 1728, height: 2304, aspect_ratio: '3:4', resolution: '2K' });
  const uploaded = /\/api\/v1\/media\/uploads\/([^/?#]+)$/.exec(String(body.image_url));
  expect(uploaded, `main image ${body.image_url}`).not.toBeNull();
  expect(body.reference_images).toEqual([{ url: body.image_url, type: 'product', weight: 0.7 }]);
  const uploads = service.state.uploads as Map<string, { type: string; bytes: Uint8Array }>;
  const file = uploads.get(uploaded![1])!;
  expect(file.type).toBe('image/png');
  expect(pngSize(file.bytes)).toEqual({ width: 48, height: 32 });
}
