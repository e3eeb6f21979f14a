// The automation-run calls against the stand-in: method, path and body of each, in the order a run lives.
import { describe, expect, it } from 'vitest';
import { fileStandIn, lastRequest } from '@test/standIn';
import { automationApi } from './automation';

const standIn = fileStandIn('admin', 'admin123');

const rows: [string, () => Promise<any>, string, string, unknown][] = [
  [
    'createRun leaves an unset project out',
    () =>
      automationApi.createRun({
        name: '每日主图',
        trigger_source: 'manual',
        project_id: undefined,
        context: { goal: '出图', notes: '' },
      }),
    'POST',
    '/automation/runs',
    { name: '每日主图', trigger_source: 'manual', context: { goal: '出图', notes: '' } },
  ],
  ['listRuns', () => automationApi.listRuns(), 'GET', '/automation/runs', undefined],
  ['getRun', () => automationApi.getRun(1), 'GET', '/automation/runs/1', undefined],
  [
    'createStep',
    () => automationApi.createStep(1, { step_key: 'plan', step_name: '规划' }),
    'POST',
    '/automation/runs/1/steps',
    { step_key: 'plan', step_name: '规划' },
  ],
  [
    'updateStep',
    () => automationApi.updateStep(1, 'plan', { status: 'RUNNING' }),
    'PUT',
    '/automation/runs/1/steps/plan',
    { status: 'RUNNING' },
  ],
  [
    'updateRun',
    () => automationApi.updateRun(1, { name: '改名' }),
    'PUT',
    '/automation/runs/1',
    { name: '改名' },
  ],
  ['startRun', () => automationApi.startRun(1), 'POST', '/automation/runs/1/start', undefined],
  ['cancelRun', () => automationApi.cancelRun(1), 'POST', '/automation/runs/1/cancel', undefined],
];

describe('automation-run calls on the stand-in', () => {
  it.each(rows)('%s', async (_name, call, method, path, body) => {
    localStorage.setItem('amq_token', standIn.token);
    await call();
    const seen = lastRequest(standIn.service);
    expect([seen.method, seen.path, seen.hasAuthorization]).toEqual([method, path, true]);
    expect(seen.body).toEqual(body);
  });

  it('the listed run follows start and cancel', async () => {
    localStorage.setItem('amq_token', standIn.token);
    const { runs } = await automationApi.listRuns();
    expect(runs?.[0]).toMatchObject({ id: 1, name: '改名', status: 'CANCELLED' });
  });
});
