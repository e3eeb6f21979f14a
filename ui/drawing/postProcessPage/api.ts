// The post-process page's own service call: one operation submitted to its endpoint.
import { submitPostProcess } from '@core/service/api/media';
import type { OperationInfo } from './postProcessPageModel';

export function submitOperation(op: OperationInfo, body: unknown): Promise<any> {
  return submitPostProcess(op.endpoint, body);
}
