// The gallery panel's own service call: the metadata of a PNG in the shop folder, read by the service (a
// plain browser cannot read the file's text chunks itself).
import type { PngMetadata } from '@core/image/metadataStore';
import { apiClient } from '@core/service/apiClient';

export interface PngMetadataReply {
  success?: boolean;
  data?: PngMetadata;
}

export function readPngMetadataOnService(
  rootPath: string,
  category: string,
  fileName: string,
): Promise<PngMetadataReply> {
  return apiClient.post<PngMetadataReply>('/proxy/read-png-metadata', {
    root_path: rootPath,
    category,
    file_name: fileName,
  });
}
