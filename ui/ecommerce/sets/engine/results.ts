// A finished result: fetched by the page's download policy, saved into the page's gallery folder.
import { downloadFile, saveImage, type PngMetadata } from '@media/fileSystem';
import { buildSetTitleBase, formatSeqNo, nextSetSequence, type SetTitleParts } from '@media/galleryNaming';
import type { SavePlan } from '@core/tasks/taskLedger';
import type { EngineCore } from './core';
import { fetchedFromBase64, fetchedFromBytes, isHttp } from './helpers';
import type { Fetched, PositionContext } from './types';

/** The bytes and display address of a result, by the page's download policy. */
export async function fetchResult(
  core: EngineCore,
  result: { url?: string; base64?: string },
  logText: string,
): Promise<Fetched> {
  const { url, base64 } = result;
  if (url && isHttp(url)) {
    try {
      const bytes = await downloadFile(url);
      return { ...fetchedFromBytes(bytes), remote: url };
    } catch (e) {
      return core.policies.download.onFailure(url, base64, e, logText);
    }
  }
  const data = url ?? base64 ?? '';
  if (data.startsWith('data:')) return fetchedFromBase64(data);
  return { url: data, display: data, remote: data };
}

export async function saveResult(
  core: EngineCore,
  rootPath: string,
  storeName: string,
  fetched: Fetched,
  fileName: string,
  ctx: PositionContext & { label: string },
  metadata: PngMetadata,
  onTarget?: (path: string) => void,
): Promise<string> {
  return saveImage({
    rootPath,
    ...(fetched.bytes ? { imageData: fetched.bytes } : { imageUrl: fetched.url }),
    route: core.profile.route,
    subDir: core.profile.galleryDir,
    storeName,
    ...core.policies.naming.fields({ groupId: ctx.groupId, seq: ctx.seq, label: ctx.label, fileName }),
    metadata,
    ...(onTarget ? { onTarget } : {}),
  });
}

/** The "set-slot" save plan of a submission: the runtime saves its result into that slot after a reload. */
export function slotSavePlan(
  core: EngineCore,
  p: {
    rootPath: string;
    setId: string;
    slot: string;
    naming: { title: string; label: string; seq: number; storeName: string };
    metadata: PngMetadata;
    data: Record<string, unknown>;
  },
): SavePlan {
  return {
    kind: 'set-slot',
    page: core.profile.route,
    rootPath: p.rootPath,
    folder: core.profile.galleryDir,
    setId: p.setId,
    slot: p.slot,
    naming: { ...p.naming, naming: core.policies.naming.kind },
    metadata: p.metadata as SavePlan['metadata'],
    owner: 'page',
    data: p.data,
  };
}

/**
 * The title of a new set: its base and the next free sequence number of the page's folder (the given
 * number when the folder cannot be read and one is given).
 */
export async function newSetTitle(
  core: EngineCore,
  rootPath: string,
  parts: SetTitleParts,
  fallbackSeq?: number,
): Promise<string> {
  const base = buildSetTitleBase(parts);
  const next = nextSetSequence(rootPath, core.profile.galleryDir, core.categoryPath, base);
  const seq = fallbackSeq === undefined ? await next : await next.catch(() => fallbackSeq);
  return `${base}-${formatSeqNo(seq)}`;
}
