// The automation-run endpoints of the automation console: create, list, read and steer runs.
import { apiClient } from '../apiClient';

type Id = number | string;
const seg = (v: Id) => encodeURIComponent(String(v));

export interface AutomationRun {
  id: number;
  name: string;
  status: string;
  triggerSource?: string;
  projectId?: string | null;
  context?: Record<string, unknown>;
  createdAt?: string;
  steps?: unknown[];
  tasks?: unknown[];
  [extra: string]: unknown;
}

export interface CreateRunBody {
  name: string;
  trigger_source: string;
  project_id?: string;
  context: { goal?: string; notes?: string };
}

export const automationApi = {
  createRun: (body: CreateRunBody) => apiClient.post('/automation/runs', body),
  listRuns: (): Promise<{ success?: boolean; runs?: AutomationRun[] }> => apiClient.get('/automation/runs'),
  getRun: (id: Id) => apiClient.get('/automation/runs/' + seg(id)),
  createStep: (id: Id, body: Record<string, unknown>) =>
    apiClient.post('/automation/runs/' + seg(id) + '/steps', body),
  updateRun: (id: Id, body: Record<string, unknown>) => apiClient.put('/automation/runs/' + seg(id), body),
  updateStep: (id: Id, step: string, body: Record<string, unknown>) =>
    apiClient.put('/automation/runs/' + seg(id) + '/steps/' + seg(step), body),
  startRun: (id: Id) => apiClient.post('/automation/runs/' + seg(id) + '/start'),
  cancelRun: (id: Id) => apiClient.post('/automation/runs/' + seg(id) + '/cancel'),
};
