// The policies of a set page as strategy objects: the profile names each policy, the engine asks the chosen
// strategy instead of comparing the name (the inpaint strategies are in inpaint.ts).
import { fetchedFromBase64 } from './helpers';
import type {
  AnnouncePolicy,
  DownloadFallback,
  Fetched,
  NamingPolicy,
  RegeneratePolicy,
  SaveAgainPolicy,
  SetEngineProfile,
} from './types';

/** When the set file announces itself to the gallery panels. */
export interface AnnounceStrategy {
  /** Every write of the set file announces it. */
  everyWrite: boolean;
  /** A run's slot update that succeeded announces the set file by its name. */
  runSlots: boolean;
}

const ANNOUNCE: Record<AnnouncePolicy, AnnounceStrategy> = {
  'every-write': { everyWrite: true, runSlots: false },
  'run-slots': { everyWrite: false, runSlots: true },
  never: { everyWrite: false, runSlots: false },
};

/** What a result is taken as when the download of its http(s) address fails. */
export interface DownloadStrategy {
  onFailure(url: string, base64: string | undefined, error: unknown, logText: string): Fetched;
}

const downloadStrategies = (profile: SetEngineProfile): Record<DownloadFallback, DownloadStrategy> => ({
  'remote-url': {
    onFailure(url, _base64, error, logText) {
      console.warn(logText, error);
      return { url, display: url, remote: url };
    },
  },
  'base64-or-fail': {
    onFailure(url, base64) {
      if (base64) return { ...fetchedFromBase64(base64), remote: url };
      throw new Error(profile.downloadFailedText ?? '图片下载失败，绘图结果代理不可达');
    },
  },
});

/** How the saved images of a set are named. */
export interface NamingStrategy {
  kind: NamingPolicy;
  /** The name fields of a save: the set's naming, or none for a plain save under the shop's name. */
  fields(o: { groupId: string; seq: number; label: string; fileName: string }): Record<string, unknown>;
  /** A file of the set's own name found on disk is this position's picture (no other set uses the name). */
  ownsFileName: boolean;
}

const NAMING: Record<NamingPolicy, NamingStrategy> = {
  'set-title': {
    kind: 'set-title',
    fields: (o) => ({
      uniqueGroupPrefix: o.groupId,
      pageIndex: o.seq,
      pageLabel: o.label,
      fileName: o.fileName,
    }),
    ownsFileName: true,
  },
  'store-name': { kind: 'store-name', fields: () => ({}), ownsFileName: false },
};

/** "保存到作品库": whether a set is saved anew as a whole instead of image by image. */
export interface SaveAgainStrategy {
  resavesAll(hasGroup: boolean, slotCount: number): boolean;
}

const SAVE_AGAIN: Record<SaveAgainPolicy, SaveAgainStrategy> = {
  'register-each': { resavesAll: () => false },
  'resave-all': { resavesAll: (hasGroup, slotCount) => !hasGroup || slotCount === 0 },
};

/** A regeneration where the set file is missing. */
export interface RegenerateStrategy {
  /** Pictures are only ever replaced in place: no set file, no slot or no saved file fails it. */
  inPlace: boolean;
  /** A position of no set starts one, and a set without a set file gets one. */
  startsSet: boolean;
}

const REGENERATE: Record<RegeneratePolicy, RegenerateStrategy> = {
  refuse: { inPlace: true, startsSet: false },
  'save-only': { inPlace: false, startsSet: false },
  'new-set': { inPlace: false, startsSet: true },
};

export interface EnginePolicies {
  announce: AnnounceStrategy;
  download: DownloadStrategy;
  naming: NamingStrategy;
  saveAgain: SaveAgainStrategy;
  regenerate: RegenerateStrategy;
}

/** The strategies the profile chooses (its defaults where it names none). */
export function choosePolicies(profile: SetEngineProfile): EnginePolicies {
  return {
    announce: ANNOUNCE[profile.announce ?? 'every-write'],
    download: downloadStrategies(profile)[profile.downloadFallback ?? 'remote-url'],
    naming: NAMING[profile.naming ?? 'set-title'],
    saveAgain: SAVE_AGAIN[profile.saveAgainPolicy ?? 'register-each'],
    regenerate: REGENERATE[profile.regenerateWithoutSet ?? 'refuse'],
  };
}
