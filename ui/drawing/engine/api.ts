// The drawing engine's own service call: a presigned address for uploading a reference picture.
import { requestPresignedUpload } from '@core/service/api/media';

/** The presigned upload of one PNG reference: where to PUT it and the address it then has. */
export function requestReferenceUpload(): Promise<any> {
  return requestPresignedUpload({
    content_type: 'image/png',
    expires_seconds: 3600,
    prefix: 'reference-images',
  });
}
