// The super detail page "超能详情" ("/ecommerce/detail-page"): up to six product photos and one brand
// picture, one AI analysis that fills the form and writes a brief per direction, then one drawing per ticked
// direction through the set engine, each saved into "xiangqingye-chaoneng" and registered in the set file;
// regeneration, prompt editing, inpainting, videos, saved sets, templates, restore and reset.
import { Suspense, lazy, useState } from 'react';
import { sessionStore } from '@core/session/storage';
import { DEFAULT_FONT_SETTINGS, type FontSettings } from '@kit/controls/fontPrompt';
import { DEFAULT_PRODUCT_FIDELITY, type ProductFidelityOptions } from '@kit/controls/productFidelity';
import { InpaintModal } from '@kit/tools/inpaintEditor';
import { BackgroundSetsNotice } from '../sets/kit/BackgroundSetsNotice';
import { readJsonKey, restoredTasks } from '../sets/kit/setPageState';
import { useSetPageBoard, useSetPageStart, type SetPageBaseProfile } from '../sets/kit/useSetPageBase';
import { detailEngine as engine } from './detailEngine';
import { DetailDialogs } from './DetailDialogs';
import { DetailHelpDialog } from './DetailHelpDialog';
import { DetailBottomBar, DetailTitleRow } from './DetailPageBars';
import { InputPanel } from './InputPanel';
import { FINALIZED_EVENT, FULL_STATE_KEY, GALLERY_DIR, SESSION_KEYS, SESSION_PARAMS_KEY } from './params';
import { SetGrid, type SuitePosition } from './SetGrid';
import { appendSlot, normalizeSlots, reorderSlots } from './slots';
import { TemplateDrawer } from './TemplateDrawer';
import { useDetailAnalysis } from './useDetailAnalysis';
import { useDetailModels } from './useDetailModels';
import { useDetailPictures } from './useDetailPictures';
import { useDetailRuns } from './useDetailRuns';
import { forgetOnReload, useDetailState } from './useDetailState';
import { useResultActions } from './useResultActions';
import { useSavedSets } from './useSavedSets';

const GalleryPanel = lazy(async () => ({
  default: (await import('@media/gallery/GlobalGalleryPanel')).GlobalGalleryPanel,
}));

/**
 * The page on the set page base: its record is the whole page (the form and pictures have keys of their
 * own), nothing of it is read after a reload, and the end of a run shows the stored list over the shown one.
 */
const profile: SetPageBaseProfile = {
  engine,
  galleryDir: GALLERY_DIR,
  recordKey: FULL_STATE_KEY,
  recordDroppedOnReload: true,
  onReload: forgetOnReload,
  paramsKey: SESSION_PARAMS_KEY,
  // A video request does not survive the document.
  restoreTask: (t) => ({ ...t, regenerating: false, generatingVideo: false }) as SuitePosition,
  shared: {
    finalizedEvent: FINALIZED_EVENT,
    storedTasks: () => {
      const stored = readJsonKey(FULL_STATE_KEY).tasks;
      return Array.isArray(stored) ? stored : [];
    },
    finalOverShown: true,
  },
};

export default function EcommerceDetailPage() {
  const { rootPath, storeName, start, board, tasks } = useSetPageStart(profile);
  const positions = tasks as SuitePosition[];
  const groupId = board.groupId;
  const state = useDetailState(start, engine.board, tasks);
  const { slots, setSlots, brand, setBrand, analysis, activeStored } = state;
  const [font, setFont] = useState<FontSettings>({ ...DEFAULT_FONT_SETTINGS, enabled: true });
  const [fidelity, setFidelity] = useState<ProductFidelityOptions>({ ...DEFAULT_PRODUCT_FIDELITY });
  const [refresh, setRefresh] = useState(0);
  const [restored, setRestored] = useState(
    () => !start.reload && restoredTasks(start.stored.tasks).length > 0,
  );
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [helpOpen, setHelpOpen] = useState(false);

  const filled = slots.filter(Boolean);
  const models = useDetailModels(state.formState, filled[0] || brand);
  const { form } = models;
  const activeKey = form.structure.includes(activeStored) ? activeStored : (form.structure[0] ?? 'kv');
  const { displayUrls, changeUrls } = useSetPageBoard(profile, tasks, rootPath);
  const { pageRef, ...pictures } = useDetailPictures({
    rootPath,
    init: state.init,
    slots,
    brand,
    setSlots,
    setBrand,
  });
  const analyses = useDetailAnalysis(state, { form, filled, llmOptions: models.llmOptions, activeKey });
  const gallerySaved = () => setRefresh((n) => n + 1);
  const runs = useDetailRuns({
    rootPath,
    storeName,
    form,
    filled,
    brand,
    analysis,
    analysisText: state.analysisText,
    drawingLocked: models.drawingLocked,
    font,
    fidelity,
    onRunStarted: () => {
      setRestored(false);
      setRefresh((n) => n + 1);
      state.persistFull();
    },
    onSaved: gallerySaved,
  });
  const actions = useResultActions({
    rootPath,
    groupId,
    drawingModel: form.drawingModel,
    displayUrls,
    changeUrls,
    onSaved: gallerySaved,
  });
  const saved = useSavedSets({
    rootPath,
    userPrompt: form.userPrompt,
    setForm: state.setForm,
    changeUrls,
    persistFull: state.persistFull,
  });

  const reset = () => {
    analyses.setAnalyzing(false);
    state.setAnalysisText('');
    state.setAnalysis(null);
    state.setActiveKey('');
    changeUrls(null);
    engine.board.set({ tasks: [], groupId: null, generating: false, saving: false });
    saved.resetHistory();
    setRefresh(0);
    setSlots(['']);
    setBrand('');
    state.setTemplateId(null);
    actions.dialogs.setFullView('');
    actions.dialogs.setPreview(null);
    for (const k of SESSION_KEYS) sessionStore.remove(k);
  };
  const clearResults = () => {
    engine.board.set({ tasks: [], groupId: null });
    changeUrls(null);
    for (const k of SESSION_KEYS) sessionStore.remove(k);
    setRestored(false);
  };
  const { patchPosition, dialogs } = actions;

  return (
    <div ref={pageRef} data-testid="detail-page" style={{ padding: 12 }}>
      <DetailTitleRow
        positions={positions}
        generating={board.generating}
        groupId={groupId}
        onReset={reset}
        onHelp={() => setHelpOpen(true)}
      />
      <div style={{ display: 'flex', gap: 12, alignItems: 'flex-start' }}>
        <div style={{ width: 480, flex: 'none', maxHeight: '85vh', overflowY: 'auto' }}>
          <InputPanel
            form={form}
            onForm={state.patchForm}
            llmOptions={models.llmOptions}
            drawOptions={models.drawOptions}
            analysisLocked={models.analysisLocked}
            drawingLocked={models.drawingLocked}
            onAnalyze={() => void analyses.run()}
            onClearAnalysis={analyses.clear}
            analyzing={analyses.analyzing}
            submitting={board.generating}
            slots={slots}
            brandImage={brand}
            onSlotFile={(i, f) => void pictures.onSlotFile(i, f)}
            onSlotRemove={(i) => setSlots((s) => normalizeSlots(s.map((x, j) => (j === i ? '' : x))))}
            onReorder={(from, to) => setSlots((s) => reorderSlots(s, from, to))}
            onBrandFile={(f) => void pictures.onBrandFile(f)}
            onBrandRemove={() => setBrand('')}
            onView={dialogs.setFullView}
            analysis={analysis}
            activeKey={activeKey}
            onActiveKey={state.setActiveKey}
            onBriefEdit={analyses.onBriefEdit}
            analysisCost={models.analysisCost}
            generateCost={models.generateCost}
            onGenerate={() => void runs.generate()}
            font={font}
            onFont={setFont}
            fidelity={fidelity}
            onFidelity={setFidelity}
            onOpenTemplates={() => setDrawerOpen(true)}
          />
        </div>
        <div style={{ flex: 1, minWidth: 0 }}>
          <BackgroundSetsNotice background={engine.background} />
          <SetGrid
            positions={positions}
            displayUrls={displayUrls}
            onSelectVersion={(p, i) => patchPosition(p.positionId, (x) => ({ ...x, currentVersion: i }))}
            onToggleVideo={(p) => patchPosition(p.positionId, (x) => ({ ...x, isVideoMode: !x.isVideoMode }))}
            onRegenerate={(p) => void runs.regenerate(p)}
            onEditPrompt={(p) => void actions.openEdit(p)}
            onGenerateVideo={(p) => void actions.generateVideo(p)}
            onInpaint={actions.openInpaint}
            onPreview={actions.openPreview}
            onDelete={actions.confirmRemove}
            onMetadata={(p) => void actions.openMeta(p)}
          />
        </div>
      </div>
      <DetailBottomBar
        positions={positions}
        restored={restored}
        generating={board.generating}
        saving={board.saving}
        onSave={() => void runs.saveToWorks()}
        onHistory={() => void saved.openHistory()}
        onClear={clearResults}
      />
      {rootPath ? (
        <div style={{ marginTop: 12 }} data-testid="detail-page-gallery">
          <Suspense fallback={null}>
            <GalleryPanel
              key={refresh}
              rootPath={rootPath}
              activeTab="gallery"
              currentFunctionDir={GALLERY_DIR}
              height="45vh"
              onSendToReference={(url) => setSlots((s) => appendSlot(s, url))}
              onSendToBrandRef={(url) => setBrand(url)}
            />
          </Suspense>
        </div>
      ) : null}
      <DetailDialogs
        dialogs={dialogs}
        positions={positions}
        displayUrls={displayUrls}
        patchPosition={patchPosition}
        onRegenerate={(p, text) => void runs.regenerate(p, text)}
        history={saved.history}
        onLoadHistory={(s) => void saved.loadHistory(s)}
        onCloseHistory={saved.closeHistory}
      />
      <DetailHelpDialog open={helpOpen} onClose={() => setHelpOpen(false)} />
      {dialogs.inpaint ? (
        <InpaintModal
          open
          imageUrl={dialogs.inpaint.url}
          originalFilePath={dialogs.inpaint.path}
          onCancel={() => dialogs.setInpaint(null)}
          onSaved={(r) => void actions.onInpaintSaved(r)}
        />
      ) : null}
      <TemplateDrawer
        open={drawerOpen}
        onClose={() => setDrawerOpen(false)}
        onActiveChange={analyses.onDrawerActive}
      />
    </div>
  );
}
