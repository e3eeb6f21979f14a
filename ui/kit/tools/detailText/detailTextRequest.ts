// The detail-text request: the form posted to the service's detail-text endpoint. The product picture is
// always sent as `image`: a file picked in this visit as it is, a gallery or restored picture as its bytes.
import { generateDetailText as postDetailText } from '@core/service/api/media';
import { downloadFile } from '@media/fileSystem';
import { toolResultName } from '@core/shop/fileNames';

export const DETAIL_TEXT_FOLDER = 'xiangqing-wenan';
/** Where "保存到作品库" writes the text: the works folder its button and message name. */
export const DETAIL_TEXT_WORKS_CATEGORY = '其它';

export interface DetailTextInput {
  file?: File | null;
  imageUrl?: string | null;
  textContent: string;
  supplementaryMode: boolean;
  outputLanguage: string;
}

export interface DetailTextReply {
  success?: boolean;
  text?: string;
  error?: string;
}

const extensionOf = (type: string) =>
  type === 'image/jpeg' ? '.jpg' : type === 'image/webp' ? '.webp' : '.png';

function typeOfBytes(b: Uint8Array): string {
  if (b[0] === 0xff && b[1] === 0xd8) return 'image/jpeg';
  if (b[0] === 0x52 && b[1] === 0x49 && b[8] === 0x57 && b[9] === 0x45) return 'image/webp';
  return 'image/png';
}

/** The picture as a file: the picked one, else the bytes behind the address. */
export async function detailTextImage(input: DetailTextInput): Promise<File | null> {
  if (input.file) return input.file;
  if (!input.imageUrl) return null;
  const bytes = await downloadFile(input.imageUrl);
  const type = typeOfBytes(bytes);
  return new File([bytes as BlobPart], 'product' + extensionOf(type), { type });
}

export async function buildDetailTextForm(input: DetailTextInput): Promise<FormData> {
  const form = new FormData();
  const image = await detailTextImage(input);
  if (image) form.append('image', image, image.name);
  form.append('text_content', input.textContent);
  form.append('supplementary_mode', input.supplementaryMode ? 'true' : 'false');
  form.append('output_language', input.outputLanguage);
  return form;
}

export async function generateDetailText(input: DetailTextInput): Promise<DetailTextReply> {
  return postDetailText<DetailTextReply>(await buildDetailTextForm(input));
}

/** The name of a saved detail text. */
export const detailTextFileName = (now = Date.now()) => toolResultName('detail_text', now, '.txt');
