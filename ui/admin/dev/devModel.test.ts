import { describe, expect, it } from 'vitest';
import { createRunBody, demoRunBody, relatedTasks, runColor, runCounters } from './devModel';

describe('automation console', () => {
  it('counts runs, colours statuses and builds the bodies', () => {
    const runs = [
      { status: 'PENDING' },
      { status: 'RUNNING' },
      { status: 'SUCCESS' },
      { status: 'CANCELLED' },
      { status: 'x' },
    ];
    expect(runCounters(runs)).toEqual({ running: 2, finished: 2, total: 5 });
    expect([runColor('CANCELLED'), runColor('cancelled'), runColor('odd')]).toEqual([
      'warning',
      'default',
      'default',
    ]);
    expect(createRunBody({ name: 'r', goal: 'g', projectId: 7 })).toEqual({
      name: 'r',
      trigger_source: 'manual',
      project_id: '7',
      context: { goal: 'g', notes: undefined },
    });
    expect(createRunBody({ name: 'r', triggerSource: 'api' })).not.toHaveProperty('project_id');
    expect(demoRunBody(123)).toMatchObject({ name: '自动开发演示-123', trigger_source: 'ui-demo' });
  });

  it("shows the run's own tasks, else the loaded tasks of its project", () => {
    const tasks = [
      { id: 1, projectId: 5 },
      { id: 2, projectId: 6 },
    ];
    expect(relatedTasks({ tasks: [{ id: 9 }] }, tasks)).toEqual([{ id: 9 }]);
    expect(relatedTasks({ projectId: '5' }, tasks)).toEqual([{ id: 1, projectId: 5 }]);
    expect(relatedTasks({}, tasks)).toEqual([]);
  });
});
