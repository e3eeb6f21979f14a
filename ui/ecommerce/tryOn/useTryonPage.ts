// The try-on page's state put together: its settings, pictures, folder, counts, results, analysis, run and
// folder batch, the mode changes, and the page reset.
import { pageReset } from '@core/shop/usePageMemory';
import { pageMessage as message } from '@kit/taskList/pageMessage';
import { useResultDialogs } from '@kit/taskList/useResultDialogs';
import { endBatchRecord } from './batchRecord';
import { useTryonSession } from './batchSession';
import { tryonModeChanges } from './tryonModes';
import { TRYON_PAGE_KEY } from './tryonPlan';
import { TRYON_STATE_KEY, useTryonStore, type TryonTask } from './tryonState';
import { useTryonAnalysis } from './useTryonAnalysis';
import { useTryonCounts } from './useTryonCounts';
import { useTryonFolderBatch } from './useTryonFolderBatch';
import { useTryonFolderScan } from './useTryonFolderScan';
import { useTryonGeneration } from './useTryonGeneration';
import { useTryonPictures } from './useTryonPictures';
import { useTryonResults } from './useTryonResults';
import { useSaveSettings, useTryonSettings } from './useTryonSettings';

export function useTryonPage() {
  const settings = useTryonSettings();
  const pictures = useTryonPictures(settings.root, settings.st);
  const folder = useTryonFolderScan();
  const counts = useTryonCounts(settings, pictures, folder);
  const save = useSaveSettings(settings, pictures.products);
  const dialogs = useResultDialogs<TryonTask>();
  const results = useTryonResults(settings.root, save, dialogs, settings.st.mode);
  const { analyze } = useTryonAnalysis(settings, pictures, counts);
  const batch = useTryonFolderBatch(settings, pictures, folder, counts, save);
  const generation = useTryonGeneration(settings, pictures, folder, counts, save, batch);
  const modes = tryonModeChanges(settings, folder.leaveFolderBatch);

  const reset = () => {
    useTryonSession.getState().cancel?.();
    endBatchRecord();
    useTryonStore.getState().clearTryonState();
    pictures.clear();
    dialogs.clear();
    counts.closeBalance();
    batch.setConfirmBatch(false);
    folder.clear();
    useTryonSession.getState().reset();
    results.refreshGallery();
    pageReset({ pageKeys: [TRYON_PAGE_KEY], sessionPrefixes: ['modelTryon:'], localKeys: [TRYON_STATE_KEY] });
    message.success('页面已重置');
  };

  return {
    ...settings,
    pictures,
    folder,
    counts,
    dialogs,
    results,
    analyze,
    batch,
    generation,
    modes,
    busy: generation.submitting || settings.session.running,
    reset,
  };
}

export type TryonPage = ReturnType<typeof useTryonPage>;
