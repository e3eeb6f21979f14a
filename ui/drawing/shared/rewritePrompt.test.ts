// The paid prompt rewrite against the stand-in service: what the page is told, and the balance read again.
import { beforeEach, expect, it } from 'vitest';
import { pointClientAt, standInForFile } from '@test/taskHarness';
import type { StandIn } from '@test/standIn';
import { useStore } from '@core/session/store';
import { rewritePrompt, type PromptRewrite } from './rewritePrompt';

let service: StandIn;
standInForFile((s) => (service = s));
beforeEach(() => pointClientAt(service));

function run(ask: PromptRewrite['ask']) {
  const told: string[] = [];
  const busy: boolean[] = [];
  const applied: string[] = [];
  const note = (kind: string) => (text: unknown) => void told.push(kind + ':' + String(text));
  const message = { success: note('success'), warning: note('warning'), error: note('error') } as never;
  const done = rewritePrompt({
    message,
    setBusy: (b) => busy.push(b),
    ask,
    apply: (t) => applied.push(t),
    doneText: '完成',
    empty: { kind: 'warning', text: '未返回有效内容' },
    failText: '失败',
  });
  return done.then(() => ({ told, busy, applied }));
}

it.each([
  ['a text is applied and shown as done', async () => '新提示词', ['success:完成'], ['新提示词']],
  ['an empty answer shows its notice', async () => '', ['warning:未返回有效内容'], []],
  [
    'a failure shows its reason',
    async () => {
      throw new Error('超时');
    },
    ['error:超时'],
    [],
  ],
  [
    'a failure without a reason shows the failure text',
    async () => {
      throw 'refused';
    },
    ['error:失败'],
    [],
  ],
])('%s, busy only while asking', async (_name, ask, told, applied) => {
  const seller = service.state.users.find((u: { id: number }) => u.id === 1);
  seller.points = { ...seller.points, balance: 900 };
  useStore.setState({ pointsBalance: 1 });
  const r = await run(ask);
  expect(r).toEqual({ told, busy: [true, false], applied });
  // Only a rewrite that was applied reads the balance again.
  expect(useStore.getState().pointsBalance).toBe(applied.length > 0 ? 900 : 1);
});
