// The super detail page's own state, read from the page's start: one form, the product slots and the brand
// picture, the analysis answer and its reading, the active direction and the chosen analysis template; and
// its three stored keys: the whole page (2 s after a change), the pictures (2 s) and the form (500 ms), each
// written again when the page goes.
import { useCallback, useEffect, useState } from 'react';
import { isPlainObject } from '@core/app/plainObject';
import { localStore, sessionStore } from '@core/session/storage';
import type { SetBoard, SetPositionTask } from '../sets/setEngine';
import { useStoredState } from '../sets/kit/hooks';
import { storableTasks } from '../sets/kit/setPageState';
import type { SetPageStart } from '../sets/kit/useSetPageBase';
import type { SuperDetailAnalysis } from './analysis';
import {
  BRAND_IMAGE_KEY,
  FULL_STATE_KEY,
  PRODUCT_IMAGES_KEY,
  SESSION_PARAMS_KEY,
  SESSION_TEMPLATE_KEY,
  TEMPLATE_ID_KEY,
  freshParams,
  reloadParams,
  type SuperDetailParams,
} from './params';
import { normalizeSlots } from './slots';

/** A browser reload forgets the page's session keys and its remembered template. */
export function forgetOnReload(): void {
  for (const k of sessionStore.keys())
    if (k.startsWith('detailPage:') || k.startsWith('detail_page_')) sessionStore.remove(k);
  localStore.remove(TEMPLATE_ID_KEY);
}

/** What a mount starts from: after a browser reload nothing; else the stored session state. */
function ownStart(start: SetPageStart) {
  if (start.reload) {
    return {
      form: reloadParams(),
      slots: [''],
      brand: '',
      templateId: null as string | null,
      analysisText: '',
      analysis: null as SuperDetailAnalysis | null,
      activeKey: 'kv',
    };
  }
  const sessionForm = sessionStore.getJson(SESSION_PARAMS_KEY);
  const full = start.stored;
  let form = freshParams();
  if (sessionForm && typeof sessionForm === 'object') form = { ...form, ...(sessionForm as object) };
  else if (full.params) form = { ...form, ...(isPlainObject(full.params) ? full.params : {}) };
  const storedSlots = sessionStore.getJson(PRODUCT_IMAGES_KEY);
  let slots = Array.isArray(storedSlots) ? normalizeSlots(storedSlots as string[]) : [''];
  if (Array.isArray(full.productImages)) slots = normalizeSlots(full.productImages);
  else if (typeof full.productImageUrl === 'string') slots = normalizeSlots([full.productImageUrl]);
  let brand = sessionStore.get(BRAND_IMAGE_KEY) ?? '';
  if (typeof full.brandImageUrl === 'string') brand = full.brandImageUrl;
  let templateId = sessionStore.get(SESSION_TEMPLATE_KEY) ?? localStore.get(TEMPLATE_ID_KEY);
  if (typeof full.selectedTemplateId === 'string' && full.selectedTemplateId) {
    templateId = full.selectedTemplateId;
    localStore.set(TEMPLATE_ID_KEY, templateId);
    sessionStore.set(SESSION_TEMPLATE_KEY, templateId);
  }
  return {
    form,
    slots,
    brand,
    templateId,
    analysisText: typeof full.analysisText === 'string' ? full.analysisText : '',
    analysis: (full.superStructuredData as SuperDetailAnalysis | null) ?? null,
    activeKey: typeof full.activeStructurePromptKey === 'string' ? full.activeStructurePromptKey : 'kv',
  };
}

export interface DetailPageState {
  slots: string[];
  brand: string;
  templateId: string | null;
  analysisText: string;
  analysis: SuperDetailAnalysis | null;
  activeStored: string;
}

export function useDetailState(start: SetPageStart, board: SetBoard, tasks: readonly SetPositionTask[]) {
  const [init] = useState(() => ownStart(start));
  const [formState, setForm] = useState<SuperDetailParams>(init.form);
  const [slots, setSlots] = useState<string[]>(init.slots);
  const [brand, setBrand] = useState(init.brand);
  const [analysisText, setAnalysisText] = useState(init.analysisText);
  const [analysis, setAnalysis] = useState<SuperDetailAnalysis | null>(init.analysis);
  const [activeStored, setActiveKey] = useState(init.activeKey);
  const [templateId, setTemplateId] = useState<string | null>(init.templateId);
  const patchForm = useCallback(
    (patch: Partial<SuperDetailParams>) => setForm((f) => ({ ...f, ...patch })),
    [],
  );

  // The whole page, with the board's list and group id.
  const pageState: DetailPageState = { slots, brand, templateId, analysisText, analysis, activeStored };
  const writeFull = useCallback(
    (s: DetailPageState) => {
      const b = board.get();
      sessionStore.setJson(FULL_STATE_KEY, {
        productImages: s.slots.filter(Boolean),
        brandImageUrl: s.brand,
        taskGroupId: b.groupId,
        tasks: storableTasks(b.tasks).map(({ generatingVideo: _g, regenerating: _r, ...t }: any) => t),
        selectedTemplateId: s.templateId,
        analysisText: s.analysisText,
        superStructuredData: s.analysis,
        activeStructurePromptKey: s.activeStored,
      });
    },
    [board],
  );
  const persistFull = useStoredState(pageState, writeFull, [
    slots,
    brand,
    templateId,
    analysisText,
    analysis,
    activeStored,
    tasks,
  ]);
  useStoredState(
    { slots, brand },
    (s) => {
      sessionStore.setJson(PRODUCT_IMAGES_KEY, s.slots);
      if (s.brand) sessionStore.set(BRAND_IMAGE_KEY, s.brand);
      else sessionStore.remove(BRAND_IMAGE_KEY);
    },
    [slots, brand],
  );
  useStoredState(formState, (f) => sessionStore.setJson(SESSION_PARAMS_KEY, f), [formState], 500);
  useEffect(() => {
    if (templateId) sessionStore.set(SESSION_TEMPLATE_KEY, templateId);
  }, [templateId]);

  return {
    init,
    formState,
    setForm,
    patchForm,
    slots,
    setSlots,
    brand,
    setBrand,
    analysisText,
    setAnalysisText,
    analysis,
    setAnalysis,
    activeStored,
    setActiveKey,
    templateId,
    setTemplateId,
    pageState,
    /** Writes the whole page at once (`writeFull` with a state not yet rendered). */
    persistFull,
    writeFull,
  };
}
