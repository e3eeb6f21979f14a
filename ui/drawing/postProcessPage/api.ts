// The post-process page's own service call: one operation submitted to its endpoint.
import { apiClient } from '@core/service/apiClient';
import type { OperationInfo } from './postProcessPageModel';

export function submitOperation(op: OperationInfo, body: unknown): Promise<any> {
  return apiClient.post(op.endpoint, body);
}
