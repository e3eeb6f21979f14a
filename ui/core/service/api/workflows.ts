// The workflow endpoints: list, read, create from a template, start, follow and complete a node.
import { apiClient } from '../apiClient';

const id = (v: number | string) => encodeURIComponent(String(v));

export interface WorkflowRecord {
  id: number | string;
  name?: string;
  status?: string;
  progress?: number;
  taskNo?: string;
  templateId?: number | string | null;
  currentNodeId?: string | null;
  createdAt?: string;
  startedAt?: string | null;
  finishedAt?: string | null;
  errorMessage?: string | null;
}

export interface WorkflowNodeState {
  nodeId: string;
  status?: string;
  startedAt?: string | null;
  finishedAt?: string | null;
  errorMessage?: string | null;
}

export interface WorkflowStatusRecord {
  workflow: { currentNodeId?: string | null } & Partial<WorkflowRecord>;
  nodes: WorkflowNodeState[];
}

export const listWorkflows = (): Promise<WorkflowRecord[]> => apiClient.get('/workflows');
export const getWorkflow = (wid: number | string): Promise<WorkflowRecord> =>
  apiClient.get('/workflows/' + id(wid));
export const createWorkflowFromTemplate = (
  templateId: number | string,
  name: string,
): Promise<WorkflowRecord> => apiClient.post('/workflows/from-template/' + id(templateId), { name });
export const startWorkflow = (wid: number | string) => apiClient.post('/workflows/' + id(wid) + '/start');
export const getWorkflowStatus = (wid: number | string): Promise<WorkflowStatusRecord> =>
  apiClient.get('/workflows/' + id(wid) + '/status');
export const completeWorkflowNode = (wid: number | string, nodeId: string, outputData: unknown) =>
  apiClient.post('/workflows/' + id(wid) + '/nodes/' + id(nodeId) + '/complete', { outputData });
