// The post-process editor's own service call: a saved result registered with the service's materials.
import { createMaterial } from '@core/service/api/media';

export interface MaterialRecord {
  name: string;
  originalName: string;
  fileType: string;
  fileSize: number;
  localPath: string;
}

export function registerMaterial(record: MaterialRecord): Promise<unknown> {
  return createMaterial(record);
}
