// What the try-on page's buttons say and allow: the check that holds a run back, the count of pictures a
// run draws (a folder batch: one per photo switched on), their price and an analysis's, the scenes shown,
// and the balance dialog that a price beyond the balance or the service's refusal opens.
import { useState } from 'react';
import { resolveModelId, useCostEstimate } from '@core/catalogue/costEstimator';
import { useStore } from '@core/session/store';
import { useAnalysisCost } from '@kit/taskList/usePageModels';
import { TRYON_TASK_TYPE, checkMessage, effectiveScenes, plannedCount } from './tryonPlan';
import type { TryonFolderScan } from './useTryonFolderScan';
import type { TryonPictures } from './useTryonPictures';
import type { TryonSettings } from './useTryonSettings';

/** A refusal of the service for want of points or balance. */
export const isBalanceRefusal = (text: string) =>
  /余额不足|积分不足|翎币不足|资源包不足|insufficient/i.test(text);

export function useTryonCounts(page: TryonSettings, pictures: TryonPictures, folder: TryonFolderScan) {
  const { st, session, folderOn, drawingModel, pixels } = page;
  const { products, models } = pictures;
  const { scanned } = folder;
  const balance = useStore((s) => s.pointsBalance);
  const resourcePack = useStore((s) => s.resourcePack);
  const [balanceDialog, setBalanceDialog] = useState<{ need?: number } | null>(null);

  const enabledItems = scanned.filter((i) => session.enabled[i.name] !== false);
  const check = checkMessage({
    pairingMode: st.pairingMode,
    modelSource: st.modelSource,
    productCount: products.length,
    modelCount: models.length,
    folderBatch: folderOn,
    scanning: folder.scanning,
    scannedCount: scanned.length,
  });
  const count = folderOn
    ? enabledItems.length
    : plannedCount(st, products.length, models.length, scanned.length, folderOn);
  const generateCost = useCostEstimate(TRYON_TASK_TYPE, {
    drawingModelId: resolveModelId(drawingModel) ?? (drawingModel || undefined),
    count: Math.max(1, count),
    width: pixels.width,
    height: pixels.height,
    resolution: st.resolution,
  });
  const analysisCost = useAnalysisCost(page.languageModel);
  const scenesShown = effectiveScenes(st, folderOn);

  return {
    enabledItems,
    check,
    count,
    generateCost,
    analysisCost,
    scenesShown,
    balance,
    resourcePack,
    balanceDialog,
    /** Whether a price is beyond a known balance. */
    balanceShort: (need: number) => need > 0 && balance > 0 && balance < need,
    openBalance: (need?: number) => setBalanceDialog({ need }),
    closeBalance: () => setBalanceDialog(null),
  };
}

export type TryonCounts = ReturnType<typeof useTryonCounts>;
