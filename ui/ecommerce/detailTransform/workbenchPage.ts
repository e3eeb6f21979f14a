// The detail-set workbench's profile on the set page kit (one per configuration mode, as its engine), its
// own state (the analysis answer and its structured reading) and the natural sizes of the reference pages.
import { useEffect, useState } from 'react';
import { errorMessageText } from '@core/service/errors';
import type { SetPageCore, SetPageProfile, SetPageStart } from '../sets/kit/useSetPage';
import type { Json } from './analysis';
import type { DetailSetConfig } from './config';
import { detailEngine, loadDetailSet, pointsEvent } from './detailEngine';
import type { NaturalSize } from './generation';

export const MAX_PRODUCTS = 8;
export const MAX_REFERENCES = 20;

export const text = (v: unknown, d = '') => (typeof v === 'string' ? v : d);

/** The natural size of each picture (nothing for one that does not load). */
export function useNaturalSizes(urls: string[]): Array<NaturalSize | null> {
  const [sizes, setSizes] = useState<Array<NaturalSize | null>>([]);
  useEffect(() => {
    let live = true;
    void Promise.all(
      urls.map(
        (u) =>
          new Promise<NaturalSize | null>((resolve) => {
            const img = new Image();
            img.onload = () => resolve({ width: img.naturalWidth, height: img.naturalHeight });
            img.onerror = () => resolve(null);
            img.src = u;
          }),
      ),
    ).then((s) => live && setSizes(s));
    return () => {
      live = false;
    };
  }, [urls]);
  return sizes;
}

export interface Own {
  analysisRaw: string;
  setAnalysisRaw: (raw: string) => void;
  analysisJson: Json | null;
  setAnalysisJson: (change: Json | null | ((a: Json | null) => Json | null)) => void;
}

/** The page's own state: the analysis answer and its structured reading. */
function useWorkbenchState(start: SetPageStart) {
  const s0 = start.stored;
  const [analysisRaw, setAnalysisRaw] = useState(text(s0.analysisRaw));
  const [analysisJson, setAnalysisJson] = useState<Json | null>(
    s0.analysisJson && typeof s0.analysisJson === 'object' ? (s0.analysisJson as Json) : null,
  );
  return {
    own: { analysisRaw, setAnalysisRaw, analysisJson, setAnalysisJson } as Own,
    record: { analysisRaw, analysisJson },
    params: {},
  };
}

const profiles = new Map<string, SetPageProfile<Own>>();

/** The set page profile of a configuration (one per mode, as its engine). */
export function workbenchProfile(config: DetailSetConfig): SetPageProfile<Own> {
  const known = profiles.get(config.mode);
  if (known) return known;
  const profile: SetPageProfile<Own> = {
    engine: detailEngine(config),
    galleryDir: config.galleryDir,
    galleryPath: config.galleryPath,
    stagingKey: 'detail-set-transform',
    recordKey: config.sessionTaskKey,
    groupKeptOnReload: true,
    paramsKey: config.sessionParamKey,
    paramsWithRecord: true,
    fontInRecord: true,
    activeKeyField: 'activeReplicaPromptPageKey',
    readParams: ({ params: p0, stored: s0 }) => ({
      aspectRatio: text(p0.aspectRatio, config.mode === 'replace' ? 'auto' : '3:4'),
      resolution: text(p0.resolution, '1k'),
      outputLanguage: text(p0.outputLanguage, 'zh-CN'),
      fontStrategy: text(p0.fontStrategy, text(s0.fontStrategy, 'modern-business')),
      activeKey: text(p0.activeReplicaPromptPageKey, 'page-1'),
    }),
    secondImages: 'referenceImages',
    maxImages: [MAX_PRODUCTS, MAX_REFERENCES],
    models: { kind: 'store' },
    pointsEvent: pointsEvent(config),
    history: {
      folders: [config.galleryDir],
      noShopWarning: '请先选择项目目录',
      load: (rootPath, _folder, id, listedTitle) => loadDetailSet(rootPath, config, id, listedTitle),
      listedTitles: true,
      failText: (e) => errorMessageText(e, '加载失败', { detail: 'any', strings: false }),
      address: { invalidText: '套图编号无效', everyId: true },
    },
    useOwnState: useWorkbenchState,
  };
  profiles.set(config.mode, profile);
  return profile;
}

/** The workbench: the kit's page object over this page's own state. */
export type WorkbenchPage = SetPageCore<Own>;
