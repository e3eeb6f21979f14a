// The post-process editor's own service call: a saved result registered with the service's materials.
import { apiClient } from '@core/service/apiClient';

export interface MaterialRecord {
  name: string;
  originalName: string;
  fileType: string;
  fileSize: number;
  localPath: string;
}

export function registerMaterial(record: MaterialRecord): Promise<unknown> {
  return apiClient.post('/materials/create', record);
}
