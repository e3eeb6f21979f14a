import { afterEach, describe, expect, it, vi } from 'vitest';
import { CURRENT_SCHEMA_VERSION } from '@core/catalogue/models-config';
import { createAppStore, createReferenceImageStore } from './store';
import { LEDGER_INDEX_KEY, peekLedgerTasks } from '@core/tasks/ledgerStorage';

const MIN = 60000;
const stamp = () => localStorage.setItem('amqSchemaVersion', CURRENT_SCHEMA_VERSION);
const stored = (key: string) => JSON.parse(localStorage.getItem(key) ?? 'null');

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('loading at start', () => {
  it('reads account, preferences and shop keys, with the older selected-model keys as fallback', () => {
    localStorage.setItem('amq_token', 'tok');
    localStorage.setItem('amq_user_info', JSON.stringify({ id: 7, username: 'seller', isAdmin: false }));
    localStorage.setItem('amq_points_balance', '321');
    localStorage.setItem('amq_resource_pack', 'not a number');
    localStorage.setItem('amq_output_language', 'en');
    localStorage.setItem('selectedDrawingModel', '1002');
    localStorage.setItem('selectedLanguageModel', 'old');
    localStorage.setItem('amq_selected_language_model', '1006');
    localStorage.setItem(
      'amq_current_project',
      JSON.stringify({ id: 's1', name: '店', rootPath: '/home/u/店' }),
    );
    const s = createAppStore().getState();
    expect(s.token).toBe('tok');
    expect(s.userInfo).toMatchObject({ id: 7 });
    expect(s.pointsBalance).toBe(321);
    expect(s.resourcePack).toBe(0);
    expect(s.outputLanguage).toBe('en');
    expect(s.selectedDrawingModel).toBe('1002');
    expect(s.selectedLanguageModel).toBe('1006');
    expect(s.selectedVideoModel).toBe('');
    expect(s.currentProject).toMatchObject({ id: 's1', rootPath: '/home/u/店' });
    // The older keys are read, never written.
    s.setSelectedDrawingModel('1001');
    expect(localStorage.getItem('amq_selected_drawing_model')).toBe('1001');
    expect(localStorage.getItem('selectedDrawingModel')).toBe('1002');
  });

  it('gives defaults for unreadable values and forgets a shop under /mnt/wsl/', () => {
    localStorage.setItem('amq_user_info', '{broken');
    localStorage.setItem(
      'amq_current_project',
      JSON.stringify({ id: 1, name: 'x', rootPath: '/mnt/wsl/share/x' }),
    );
    localStorage.setItem('amq_running_tasks', '{"not":"a list"}');
    const s = createAppStore().getState();
    expect(s.userInfo).toBeNull();
    expect(s.currentProject).toBeNull();
    expect(localStorage.getItem('amq_current_project')).toBeNull();
    expect(s.runningTasks).toEqual([]);
    expect(s.outputLanguage).toBe('zh');
  });

  it('takes over the older task list, dropping stale placeholders after 5 minutes, stale waiting tasks after 30 and non-records', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-05-01T12:00:00Z'));
    const now = Date.now();
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const tasks = [
      { id: 'pending-1', status: 'pending', submittedAt: now - 6 * MIN },
      { id: 'pending-2', status: 'pending', submittedAt: now - 4 * MIN },
      { id: 11, status: 'running', submittedAt: now - 29 * MIN },
      { id: 12, status: 'queued', submittedAt: now - 31 * MIN },
      { id: 13, status: 'running', submittedAt: now - 31 * MIN },
      { id: 14, status: 'success', submittedAt: now - 300 * MIN },
      { id: 15, status: 'pending' },
      null,
      'garbage',
    ];
    localStorage.setItem('amq_running_tasks', JSON.stringify(tasks));
    const kept = createAppStore()
      .getState()
      .runningTasks.map((t) => t.id);
    expect(kept).toEqual(['pending-2', 11, 14, 15]);
    expect(peekLedgerTasks().map((t) => t.id)).toEqual(['pending-2', 11, 14, 15]);
    expect(localStorage.getItem('amq_running_tasks')).toBeNull();
    // A later load reads the ledger alone and drops what went stale since.
    vi.setSystemTime(now + 1.5 * MIN);
    expect(
      createAppStore()
        .getState()
        .runningTasks.map((t) => t.id),
    ).toEqual([14, 15]);
    expect(stored(LEDGER_INDEX_KEY)).toEqual(['14', '15']);
    expect(localStorage.getItem('amq_task:11')).toBeNull();
  });

  it('leaves the ledger untouched when nothing is stale', () => {
    createAppStore().getState().addRunningTask({ id: 1, status: 'running', submittedAt: Date.now() });
    const ledgerKeys = () =>
      Object.keys(localStorage)
        .filter((k) => k.startsWith('amq_task'))
        .map((k) => k + '=' + localStorage.getItem(k));
    const before = ledgerKeys();
    createAppStore();
    expect(ledgerKeys()).toEqual(before);
  });
});

describe('actions and their keys', () => {
  it('setToken with an empty token forgets the shop in memory but keeps its key for the next load', () => {
    const store = createAppStore();
    store.getState().setToken('abc');
    expect(localStorage.getItem('amq_token')).toBe('abc');
    store.getState().setCurrentProject({ id: 1, name: '店', rootPath: '/srv/shop' });
    store.getState().setToken('');
    expect(localStorage.getItem('amq_token')).toBeNull();
    expect(store.getState().currentProject).toBeNull();
    expect(createAppStore().getState().currentProject).toMatchObject({ rootPath: '/srv/shop' });
  });

  it('clearSessionOn401 clears only the token; logout clears the account but keeps shop and tasks', () => {
    const store = createAppStore();
    const s = store.getState();
    s.setToken('t');
    s.setUserInfo({ id: 1, username: 'u' });
    s.setPointsBalance(50);
    s.addRunningTask({ id: 1, status: 'queued' });
    s.clearSessionOn401();
    expect(localStorage.getItem('amq_token')).toBeNull();
    expect(localStorage.getItem('amq_user_info')).not.toBeNull();
    expect(store.getState().userInfo).not.toBeNull();
    s.setToken('t2');
    s.logout();
    expect(['amq_token', 'amq_user_info', 'amq_points_balance'].map((k) => localStorage.getItem(k))).toEqual([
      null,
      null,
      null,
    ]);
    expect(store.getState()).toMatchObject({
      token: null,
      userInfo: null,
      subscription: null,
      pointsBalance: 0,
    });
    expect(peekLedgerTasks()).toHaveLength(1);
  });

  it('persists each running task under its own key on every change; a known id is not added twice', () => {
    const store = createAppStore();
    const s = store.getState();
    s.addRunningTask({ id: 5, status: 'queued', prompt: 'a' });
    s.addRunningTask({ id: 5, status: 'running', prompt: 'b' });
    expect(store.getState().runningTasks).toEqual([{ id: 5, status: 'queued', prompt: 'a' }]);
    s.updateRunningTask(5, { status: 'success', resultUrl: 'http://127.0.0.1/x.png' });
    expect(stored('amq_task:5')).toMatchObject({ status: 'success', resultUrl: 'http://127.0.0.1/x.png' });
    s.removeRunningTask(5);
    expect(stored('amq_task:5')).toBeNull();
    expect(stored(LEDGER_INDEX_KEY)).toEqual([]);
  });

  it('setPointsDetail takes a record or a bare balance; addPointsChange keeps the newest 20', () => {
    const store = createAppStore();
    store.getState().setPointsDetail({ balance: 90, resourcePack: 10, monthlyQuota: 100, planType: 'month' });
    expect(store.getState()).toMatchObject({
      pointsBalance: 90,
      resourcePack: 10,
      monthlyQuota: 100,
      monthlyConsumed: 0,
      planType: 'month',
      planExpires: '',
    });
    expect(localStorage.getItem('amq_resource_pack')).toBe('10');
    store.getState().setPointsDetail(7);
    expect(store.getState()).toMatchObject({ pointsBalance: 7, resourcePack: 0 });
    for (let i = 0; i < 25; i++) {
      store.getState().addPointsChange({ delta: i, balance: i, target: 'points', source: 'charge', ts: i });
    }
    const h = store.getState().pointsHistory;
    expect(h).toHaveLength(20);
    expect(h[0].delta).toBe(24);
    expect(h[19].delta).toBe(5);
  });

  it('task errors disappear after 10 s and are not duplicated', () => {
    vi.useFakeTimers();
    const store = createAppStore();
    store.getState().addTaskError(1, '失败', 'drawing');
    store.getState().addTaskError(1, '失败', 'drawing');
    expect(store.getState().taskErrors).toHaveLength(1);
    vi.advanceTimersByTime(10001);
    expect(store.getState().taskErrors).toHaveLength(0);
  });
});

describe('catalogue keys at start', () => {
  it('an older schema stamp empties both lists and writes the current stamp', () => {
    localStorage.setItem('amqSchemaVersion', 'old-build');
    localStorage.setItem('taskTypeConfigs', JSON.stringify([{ task_id: 'drawing' }]));
    localStorage.setItem('modelConfigs', JSON.stringify([{ id: 1, model_name: 'm' }]));
    const s = createAppStore().getState();
    expect(s.taskTypeConfigs).toEqual([]);
    expect(s.modelConfigs).toEqual([]);
    expect(localStorage.getItem('taskTypeConfigs')).toBeNull();
    expect(localStorage.getItem('amqSchemaVersion')).toBe(CURRENT_SCHEMA_VERSION);
  });

  it('with the current stamp and no stored task types the 26 built-in ones are written and used', () => {
    stamp();
    const s = createAppStore().getState();
    expect(s.taskTypeConfigs).toHaveLength(26);
    expect(stored('taskTypeConfigs')).toHaveLength(26);
    expect(s.taskTypeConfigs.every((t) => t.level_multiplier === undefined)).toBe(true);
  });

  it('with the current stamp the stored lists and function entries are used', () => {
    stamp();
    localStorage.setItem('taskTypeConfigs', JSON.stringify([{ task_id: 'drawing', level_multiplier: 1 }]));
    localStorage.setItem('modelConfigs', JSON.stringify([{ id: 1, model_name: 'm' }]));
    localStorage.setItem('functionEntries', JSON.stringify([{ entry_key: 'main_image' }]));
    const s = createAppStore().getState();
    expect(s.taskTypeConfigs).toEqual([{ task_id: 'drawing', level_multiplier: 1 }]);
    expect(s.modelConfigs).toEqual([{ id: 1, model_name: 'm' }]);
    expect(s.functionEntries).toEqual([{ entry_key: 'main_image' }]);
  });
});

describe('reference images', () => {
  it('persists every change of the current references', () => {
    const store = createReferenceImageStore();
    store.getState().addReference({
      id: 'ref-1',
      url: 'http://127.0.0.1/a.png',
      type: 'product',
      weight: 1,
      rawMatch: '[ref:http://127.0.0.1/a.png]',
    });
    store
      .getState()
      .addReference({ id: 'ref-2', url: 'u2', type: 'style', weight: 0.5, rawMatch: '[ref:u2]' });
    store.getState().removeReference('ref-1');
    expect(stored('amq_reference_images').map((r: { id: string }) => r.id)).toEqual(['ref-2']);
    expect(createReferenceImageStore().getState().currentReferences).toHaveLength(1);
    store.getState().clearReferences();
    expect(stored('amq_reference_images')).toEqual([]);
  });
});
