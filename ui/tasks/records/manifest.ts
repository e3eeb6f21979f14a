// The task history and the batch drawings page (both behind the shop guard; "/tasks" is the tools menu's
// "任务管理", the batch page has no menu entry).
import type { FeatureManifest } from '@core/app/manifest';

export const taskRecordsManifest: FeatureManifest = {
  id: 'taskRecords',
  routes: [
    { path: '/tasks', guards: 'shop', load: () => import('./Tasks') },
    { path: '/batch-tasks', guards: 'shop', load: () => import('../batch/BatchTasks') },
  ],
};
