// The gallery panel's own service call: the metadata of a PNG in the shop folder, read by the service (a
// plain browser cannot read the file's text chunks itself).
import type { PngMetadata } from '@core/image/metadataStore';
import { readPngMetadata } from '@core/service/api/media';

export interface PngMetadataReply {
  success?: boolean;
  data?: PngMetadata;
}

export function readPngMetadataOnService(
  rootPath: string,
  category: string,
  fileName: string,
): Promise<PngMetadataReply> {
  return readPngMetadata<PngMetadataReply>({ root_path: rootPath, category, file_name: fileName });
}
