// The points history inside the desktop host (a fake host over a real temporary folder): "导出 CSV" writes
// into the folder the seller picks and says where the file is; a cancelled picker writes nothing.
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { App as AntApp, ConfigProvider } from 'antd';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { installFakeHost, type FakeHost } from '@test/fakeHost';
import { click, render, settle, type Rendered } from '@test/render';
import { startStandIn, tokenFor, type StandIn } from '@test/standIn';
import PointsHistory from './PointsHistory';

let service: StandIn;
let host: FakeHost;
let view: Rendered | null = null;
let token = '';

beforeAll(async () => {
  service = await startStandIn();
  token = await tokenFor(service);
  const seller = (service.state.users as Array<{ id: number; username: string }>).find(
    (u) => u.username === 'seller',
  )!;
  service.state.billingRecords.push({
    id: 1,
    userId: seller.id,
    createdAt: '2026-03-01T08:00:00Z',
    kind: 'confirmed',
    pointsCost: 20,
    taskId: 7,
    taskType: 'drawing',
    metadata: '{"pointsAfter":80}',
  });
});
afterAll(() => service.close());
afterEach(async () => {
  await view?.unmount();
  view = null;
  host.dispose();
  document.body.innerHTML = '';
});

const until = async (check: () => boolean, what: string) => {
  const deadline = Date.now() + 30000;
  while (!check() && Date.now() < deadline) await settle(20);
  if (!check()) throw new Error('timed out waiting for ' + what);
};
const exportButton = () =>
  [...document.querySelectorAll('button')].find((b) => b.textContent?.includes('导出 CSV'))!;

/** Mounts the page in a fake host whose folder picker answers `pick` of its temporary folder. */
async function mount(pick: (dir: string) => string | null) {
  host = installFakeHost();
  host.answer = (cmd, a) => {
    if (cmd === 'pick_folder') return pick(host.dir);
    if (cmd === 'save_text_file') {
      writeFileSync(a.path, a.content);
      return null;
    }
    return undefined;
  };
  localStorage.setItem('amq_token', token);
  view = await render(
    <ConfigProvider>
      <AntApp>
        <PointsHistory />
      </AntApp>
    </ConfigProvider>,
  );
  await until(() => document.body.textContent!.includes('#7'), 'the records');
}

describe('points-history export', { timeout: 60000 }, () => {
  it('writes the CSV into the picked folder and names the file', async () => {
    await mount((dir) => dir);
    const folder = host.dir;
    await click(exportButton());
    await until(() => readdirSync(folder).some((n) => n.endsWith('.csv')), 'the file');
    const name = readdirSync(folder).find((n) => n.endsWith('.csv'))!;
    expect(name).toMatch(/^翎币流水_\d+\.csv$/);
    const csv = readFileSync(join(folder, name), 'utf8');
    expect(csv.startsWith('\uFEFF时间,类型,金额,任务ID,用途\n')).toBe(true);
    expect(csv).toContain(',扣款,-20,7,drawing');
    await until(() => document.body.textContent!.includes('已导出到 ' + join(folder, name)), 'the message');
  });

  it('writes nothing and says nothing when the picker is cancelled', async () => {
    await mount(() => null);
    await click(exportButton());
    await settle(200);
    expect(readdirSync(host.dir).filter((n) => n.endsWith('.csv'))).toEqual([]);
    expect(document.body.textContent).not.toContain('已导出到');
    expect(host.calls.some((c) => c.cmd === 'pick_folder')).toBe(true);
  });
});
