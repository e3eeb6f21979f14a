// The page "模特与展示": product photos and optional model photos, a choice of how the product is shown,
// an optional analysis into an editable brief, and one drawing per planned picture submitted in turn and
// saved into the shop as it arrives. In multi-product mode a whole folder of product photos can run as a
// paced batch with progress and a stop.
import { useMemo } from 'react';
import { ResultListLayout } from '@kit/taskList/ResultCards';
import { ToolGallery } from '@kit/tools/ToolGallery';
import { TRYON_GALLERY_DIR } from './tryonPlan';
import { TryonControls } from './TryonControls';
import { TryonDialogs } from './TryonDialogs';
import { TryonResults } from './TryonResults';
import { useTryonPage } from './useTryonPage';

export default function EcommerceModelTryon() {
  const page = useTryonPage();
  const { st, session, pictures, folder, counts, results } = page;

  // The controls only change with the settings, never with the result list or the batch's progress.
  const operation = useMemo(
    () => <TryonControls page={page} />,
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [
      st,
      session,
      pictures.products,
      pictures.models,
      folder.scan,
      folder.scanning,
      folder.pathDraft,
      folder.summary,
      page.generation.submitting,
      page.languageOptions,
      page.drawingOptions,
      page.languageModel,
      page.drawingModel,
      counts.generateCost.total,
      counts.analysisCost.total,
      counts.check,
      counts.count,
      page.root,
      counts.balance,
      page.oneK,
      page.sizeOptions,
    ],
  );

  const galleryPanel = useMemo(
    () => (
      <ToolGallery
        key={results.galleryKey}
        folder={TRYON_GALLERY_DIR}
        onSendToReference={(url) => pictures.sendInto('product', url)}
        onSendToBrandRef={(url) => pictures.sendInto('model', url)}
        onEditImage={results.importResult}
      />
    ),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [
      results.galleryKey,
      page.root,
      st.mode,
      pictures.products,
      pictures.models,
      st.pairingMode,
      st.modelSource,
    ],
  );

  return (
    <>
      <ResultListLayout
        title="模特与展示"
        refreshTip="重置页面"
        onRefresh={page.reset}
        onHelp={page.dialogs.openHelp}
        operation={operation}
        results={<TryonResults page={page} />}
        gallery={galleryPanel}
      />
      <TryonDialogs page={page} />
    </>
  );
}
