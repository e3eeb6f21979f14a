import { describe, expect, it } from 'vitest';
import { PERSISTED_BASE64_BUDGET, toPersistedRunningTasks } from './runningTask';
import { createAppStore } from '@core/session/store';

describe('persisted running tasks', () => {
  it('keeps Base64 results out of local storage once saved, and within a budget while unsaved', () => {
    const big = 'A'.repeat(PERSISTED_BASE64_BUDGET - 10);
    const store = createAppStore();
    store
      .getState()
      .addRunningTask({ id: 1, status: 'success', resultData: { base64Data: ['QUJD'], saved: true } });
    store.getState().addRunningTask({ id: 2, status: 'success', resultData: { base64Data: [big] } });
    store.getState().addRunningTask({ id: 3, status: 'success', resultData: { base64Data: ['QUJDRA'] } });
    store
      .getState()
      .addRunningTask({ id: 4, status: 'success', resultData: { base64Data: ['B'.repeat(20)] } });
    const persisted = JSON.parse(localStorage.getItem('amq_running_tasks')!);
    expect(persisted.map((t: any) => t.resultData.base64Data?.[0]?.length)).toEqual([
      undefined,
      undefined,
      6,
      20,
    ]);
    expect(persisted[0].resultData).toEqual({ saved: true });
    // The page keeps every result in memory.
    expect(store.getState().runningTasks[1].resultData!.base64Data).toEqual([big]);
    expect(toPersistedRunningTasks([{ id: 9 }])).toEqual([{ id: 9 }]);
  });
});
