// The main-image studio's copywriting: the service's language model writes overlay copy for a product.
import { apiClient } from '../apiClient';

export interface MainImageCopywritingBody {
  product_name: string;
  product_description: string;
  selling_points: string[];
  platform: string;
  main_image_type: string;
  mood: string;
  language: string;
  model: string;
}

/** The reply's `copywriting` object; anything else (or nothing) gives an empty object. */
export async function requestMainImageCopywriting(
  body: MainImageCopywritingBody,
): Promise<Record<string, unknown>> {
  const reply = await apiClient.post('/main-image/copywriting', body);
  const copy = reply?.copywriting;
  return typeof copy === 'object' && copy !== null && !Array.isArray(copy) ? copy : {};
}

export const mainImageApi = { requestMainImageCopywriting };
