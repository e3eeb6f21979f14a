// Workflow templates.
import { apiClient } from './apiClient';

export interface WorkflowTemplateBody {
  name: string;
  description?: string;
  category?: string;
  tags?: string[];
  nodes?: unknown[];
  edges?: unknown[];
}

/** The filters are accepted for the callers' sake but not sent: the list is requested without a query. */
export function listWorkflowTemplates(_filters?: Record<string, unknown>): Promise<any[]> {
  return apiClient.get('/templates');
}

export function getWorkflowTemplate(id: number | string): Promise<any> {
  return apiClient.get('/templates/' + encodeURIComponent(String(id)));
}

export function createWorkflowTemplate(body: WorkflowTemplateBody): Promise<any> {
  return apiClient.post('/templates', body);
}

export function updateWorkflowTemplate(
  id: number | string,
  body: Partial<WorkflowTemplateBody>,
): Promise<any> {
  return apiClient.put('/templates/' + encodeURIComponent(String(id)), body);
}

export async function deleteWorkflowTemplate(id: number | string): Promise<void> {
  await apiClient.delete('/templates/' + encodeURIComponent(String(id)));
}
