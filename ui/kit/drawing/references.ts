// The two reference syntaxes of drawing prompts: bracketed tags ("[商品图:URL|0.9]") taken out of the prompt
// as reference images, and "@" + N naming the N-th image of a list, replaced by a tag of that image's URL.
import type { ReferenceImage } from '@core/session/store';

export const DEFAULT_REFERENCE_WEIGHT = 0.7;

export type ReferenceType = 'product' | 'composition' | 'style';

export interface ParsedReferenceTags {
  text: string;
  referenceImages: ReferenceImage[];
  errors: string[];
}

const TAG = /\[(ref|参考图|构图参考|商品图|风格参考):([^\]|]+)(?:\|([\d.]+))?\]/gi;

export function referenceTypeOf(word: string): ReferenceType {
  const w = word.toLowerCase();
  if (w.includes('商品') || w.includes('product')) return 'product';
  if (w.includes('构图') || w.includes('composition')) return 'composition';
  return 'style';
}

function readWeight(text: string | undefined, errors: string[]): number {
  if (text === undefined) return DEFAULT_REFERENCE_WEIGHT;
  const value = Number(text);
  if (text === '' || !Number.isFinite(value) || value < 0 || value > 1) {
    errors.push('权重值无效: ' + text + '，使用默认值 ' + DEFAULT_REFERENCE_WEIGHT);
    return DEFAULT_REFERENCE_WEIGHT;
  }
  return value;
}

/** Takes every reference tag out of the prompt; problems come back as texts, nothing throws. */
export function parseReferenceTags(prompt: string): ParsedReferenceTags {
  const source = typeof prompt === 'string' ? prompt : '';
  const referenceImages: ReferenceImage[] = [];
  const errors: string[] = [];
  const seen = new Set<string>();
  const now = Date.now();
  for (const match of source.matchAll(TAG)) {
    const [rawMatch, word, rawUrl, weightText] = match;
    const url = rawUrl.trim();
    if (!url) {
      errors.push('第 ' + (referenceImages.length + 1) + ' 个参考图URL为空');
      continue;
    }
    if (seen.has(url)) {
      errors.push('重复的参考图URL: ' + url);
      continue;
    }
    seen.add(url);
    referenceImages.push({
      id: 'ref_' + now + '_' + referenceImages.length,
      url,
      type: referenceTypeOf(word),
      weight: readWeight(weightText, errors),
      rawMatch,
    });
  }
  return { text: source.replace(TAG, '').trim(), referenceImages, errors };
}

const AT = /@(\d+)/g;

/** Replaces each "@" + N by a tag of the N-th URL (from 1); numbers outside the list stay, with an error each. */
export function resolveAtReferences(
  prompt: string,
  urls: readonly string[],
): { resolvedPrompt: string; errors: string[] } {
  const errors: string[] = [];
  if (!/@\d/.test(prompt)) return { resolvedPrompt: prompt, errors };
  const resolvedPrompt = prompt.replace(AT, (whole, digits: string) => {
    const n = Number(digits);
    if (n < 1 || n > urls.length) {
      errors.push('@' + n + ' 引用无效：参考图列表中不存在第 ' + n + ' 张图片（共 ' + urls.length + ' 张）');
      return whole;
    }
    return '[ref:' + urls[n - 1] + ']';
  });
  return { resolvedPrompt, errors };
}

export interface ReferencedAsset {
  id: string;
  url?: string;
}

/** The same against assets: the numbers used (ascending, once each) name the assets whose ids are reported. */
export function resolveAssetReferences(
  prompt: string,
  assets: readonly ReferencedAsset[],
): { resolvedPrompt: string; errors: string[]; usedAssetIds: string[] } {
  const numbers = [...new Set([...prompt.matchAll(AT)].map((m) => Number(m[1])))].sort((a, b) => a - b);
  const errors: string[] = [];
  const usedAssetIds: string[] = [];
  if (numbers.length === 0) return { resolvedPrompt: prompt, errors, usedAssetIds };
  const usable = new Map<number, string>();
  for (const n of numbers) {
    const asset = n >= 1 ? assets[n - 1] : undefined;
    if (asset && asset.url) {
      usable.set(n, asset.url);
      usedAssetIds.push(asset.id);
    } else {
      errors.push('@' + n + ' 引用无效：素材列表中不存在第 ' + n + ' 个素材');
    }
  }
  // One pass over the prompt, so "@1" never touches the "@1" inside "@12".
  const resolvedPrompt = prompt.replace(AT, (whole, digits: string) => {
    const url = usable.get(Number(digits));
    return url ? '[ref:' + url + ']' : whole;
  });
  return { resolvedPrompt, errors, usedAssetIds };
}
