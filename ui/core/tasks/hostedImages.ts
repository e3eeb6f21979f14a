// Where submitted images are hosted: the object-storage domain and the RH provider's image hosts.
import { loadModelConfigs } from '@core/catalogue/models-config';

export interface HostedImageSettings {
  /** Domain of the object-storage provider that hosts uploaded images. */
  objectStorageDomain: string;
  /** Image-host patterns of the RH provider (own domains, buckets, relay host). */
  rhHostPatterns: RegExp[];
}

const hostedSettings: HostedImageSettings = {
  objectStorageDomain: 'myqcloud.com',
  rhHostPatterns: [
    /^https?:\/\/([^/]*\.)?runninghub\.cn(\/|$)/i,
    /^https?:\/\/([^/]*\.)?runninghub\.ai(\/|$)/i,
    /^https?:\/\/rh-[a-z0-9-]+\.cos\.[a-z0-9.-]+\//i,
    /^https?:\/\/([^/]*\.)?rh-image-relay\.[a-z0-9.-]+(\/|$)/i,
  ],
};

export function configureHostedImages(patch: Partial<HostedImageSettings>): void {
  Object.assign(hostedSettings, patch);
}

function escapeRe(s: string): string {
  return s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

export function isObjectStorageUrl(address: string): boolean {
  if (typeof address !== 'string') return false;
  const domain = hostedSettings.objectStorageDomain;
  if (domain && new RegExp('(^|\\.)' + escapeRe(domain)).test(address)) return true;
  return /(^|\.)cos\.[a-z0-9.-]+/.test(address);
}

export function isRhHostedUrl(address: string): boolean {
  return typeof address === 'string' && hostedSettings.rhHostPatterns.some((re) => re.test(address));
}

const RH_KEY_FIELDS = [
  'id',
  'model_id',
  'model_name',
  'modelName',
  'display_name',
  'displayName',
  'alias',
  'brand_alias',
  'brandAlias',
];

export function isRhProviderModel(modelKey: unknown): boolean {
  if (modelKey === undefined || modelKey === null) return false;
  const key = String(modelKey).trim().toLowerCase();
  if (!key) return false;
  const rec = loadModelConfigs().find((r: any) =>
    RH_KEY_FIELDS.some(
      (f) => r[f] !== undefined && r[f] !== null && String(r[f]).trim().toLowerCase() === key,
    ),
  );
  if (!rec) return false;
  const provider = String(rec.provider ?? '')
    .trim()
    .toLowerCase();
  return provider === 'rh' || provider === 'runninghub';
}
