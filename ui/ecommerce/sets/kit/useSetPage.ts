// The shared sections of a set page, driven by the page's profile: on the base (`useSetPageBase`: the state
// read once at mount, the board and its resume, display addresses, other instances of the page), the two
// picture lists, prompt and analysis text, ratio, size, font and language, the language and drawing models,
// the stored record and params, the saved sets and the set named by the address, and the dialogs. The page keeps what is its own: its own
// state (`useOwnState`, read from the same start and stored with the rest), prompts, analysis and controls.
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type Dispatch,
  type SetStateAction,
} from 'react';
import { getModelOptions, getModelsByCapability, isOneKOnlyModel } from '@core/catalogue/models-config';
import { useCostEstimate } from '@core/catalogue/costEstimator';
import { taskIdOf } from '@core/catalogue/pointsFormula';
import { localStore, sessionStore } from '@core/session/storage';
import { useStore } from '@core/session/store';
import { showToast } from '@core/tasks/taskToast';
import { useModelSizeOptions } from '@kit/controls/sizeOptions';
import type { BoardState, SetEngine, SetPositionTask } from '../setEngine';
import type { InpaintTarget } from './SetPageFrame';
import { isInsufficientPoints } from './SetDialogs';
import { persistableImage, promptOfSavedPng } from './pageHelpers';
import { usePointsEvent, useSetFromAddress, useSetHistory, useStoredState, type SetHistory } from './hooks';
import { readJsonKey, restoredTasks, writeTaskRecord } from './setPageState';
import { type LoadedSet } from './setHistory';
import {
  useSetPageBoard,
  useSetPageStart,
  type SetPageBaseProfile,
  type SetPageStart,
} from './useSetPageBase';

export type { SetPageStart };

/** The params every set page keeps: its defaults are the profile's. */
export interface SetPageParams {
  aspectRatio: string;
  resolution: string;
  fontStrategy: string;
  outputLanguage: string;
  /** The item the prompt box shows. */
  activeKey: string;
}

/** The page's own state: its values, and its fields of the stored record and of the stored params. */
export interface OwnState<Own> {
  own: Own;
  record: Record<string, unknown>;
  params: Record<string, unknown>;
}

export interface SetPageProfile<Own> extends SetPageBaseProfile {
  /** The category `promptOfSavedPng` reads a result's prompt from (default `gallery/<galleryDir>`). */
  galleryPath?: string;
  /** Staging key of the pictures added from files. */
  stagingKey: string;
  /** The params are written at each change unless `paramsWithRecord` (with the record). */
  /** The font strategy is also a field of the stored record. */
  fontInRecord?: boolean;
  /** The field of the params naming the active item. */
  activeKeyField: string;
  /** The params the page starts from: the stored ones over the page's defaults. */
  readParams: (start: Omit<SetPageStart, 'params'> & { params: Record<string, unknown> }) => SetPageParams;
  /** The second picture list: its record field, and the most pictures of each list. */
  secondImages: 'styleImages' | 'referenceImages';
  maxImages: readonly [number, number];
  /** Session keys the two lists are also written to. */
  imageKeys?: readonly [string, string];
  /**
   * The models: chosen on the page (`page`; `configured` names the task types whose configured model is
   * the default, and the key the first drawing model is remembered under) or the global store's (`store`).
   */
  models:
    | { kind: 'page'; configured?: { analysis: string; drawing: string; rememberKey: string } }
    | { kind: 'store' };
  pointsEvent: string;
  /** The saved sets: the folders listed, the warning without a shop folder, and how one is read back. */
  history: {
    folders: readonly string[];
    noShopWarning?: string;
    load: (
      rootPath: string,
      folder: string,
      id: string,
      listedTitle?: string,
    ) => Promise<Pick<LoadedSet, 'tasks' | 'groupId' | 'title' | 'displayUrls'>>;
    /** A history entry is loaded under its listed title. */
    listedTitles?: boolean;
    failText: (e: unknown) => string;
    /** The set named by the address: its toast title, the text of an unsafe id, and every new id or the first. */
    address: { title?: string; invalidText: string; everyId?: boolean };
  };
  /** The page's own state, read from the same start. */
  useOwnState: (start: SetPageStart, params: SetPageParams) => OwnState<Own>;
}

const list = (v: unknown) => (Array.isArray(v) ? (v as string[]).filter((x) => typeof x === 'string') : []);
const inList = (options: { value: string }[], v: string) => options.some((o) => o.value === v);

/** The language and drawing model lists and the models in use, by the profile's model rule. */
export function useSetModels(models: SetPageProfile<unknown>['models']) {
  const modelConfigs = useStore((s) => s.modelConfigs);
  const taskTypeConfigs = useStore((s) => s.taskTypeConfigs);
  const selectedLanguageModel = useStore((s) => s.selectedLanguageModel);
  const selectedDrawingModel = useStore((s) => s.selectedDrawingModel);
  const setStoreLanguageModel = useStore((s) => s.setSelectedLanguageModel);
  const setStoreDrawingModel = useStore((s) => s.setSelectedDrawingModel);
  const configured = models.kind === 'page' ? models.configured : undefined;
  // The lists are read again when the catalogue loads or changes: a page shown before the catalogue arrives
  // gets its lists (and its models) then.
  const listsOf = modelConfigs;
  // eslint-disable-next-line react-hooks/exhaustive-deps -- the lists are read from the catalogue
  const llmOptions = useMemo(() => getModelsByCapability('image_analysis'), [listsOf]);
  const drawOptions = useMemo(
    () =>
      getModelOptions('image').filter((o) => !/seedream|doubao/i.test(`${o._modelName ?? ''} ${o.value}`)),
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the lists are read from the catalogue
    [listsOf],
  );
  const configuredModel = useCallback(
    (type: string) => {
      const c = taskTypeConfigs.find((t) => taskIdOf(t) === type);
      const id = c?.llm_model_id ?? c?.llmModelId;
      return id === undefined || id === null ? '' : String(id);
    },
    [taskTypeConfigs],
  );
  const [llmPick, setLlmPick] = useState('');
  const [drawPick, setDrawPick] = useState('');
  const store = models.kind === 'store';
  const llmChoice = store ? selectedLanguageModel : llmPick;
  const drawChoice = store ? selectedDrawingModel : drawPick;
  // A chosen model that is not in its list stands for the configured one, else the list's first entry.
  const llmModel = inList(llmOptions, llmChoice)
    ? llmChoice
    : configured && inList(llmOptions, configuredModel(configured.analysis))
      ? configuredModel(configured.analysis)
      : (llmOptions[0]?.value ?? '');
  const drawModel = inList(drawOptions, drawChoice)
    ? drawChoice
    : configured && inList(drawOptions, configuredModel(configured.drawing))
      ? configuredModel(configured.drawing)
      : (drawOptions[0]?.value ?? '');
  // The store's selection follows the models in use.
  useEffect(() => {
    if (!store) return;
    if (drawModel && drawModel !== selectedDrawingModel) setStoreDrawingModel(drawModel);
    if (llmModel && llmModel !== selectedLanguageModel) setStoreLanguageModel(llmModel);
  }, [
    store,
    drawModel,
    llmModel,
    selectedDrawingModel,
    selectedLanguageModel,
    setStoreDrawingModel,
    setStoreLanguageModel,
  ]);
  // The first drawing model taken as the default is remembered; a choice still missing from the list
  // 3 s after it changed falls back to its first entry.
  useEffect(() => {
    if (!configured) return;
    if (
      !inList(drawOptions, drawPick) &&
      !inList(drawOptions, configuredModel(configured.drawing)) &&
      drawOptions[0]
    )
      localStore.set(configured.rememberKey, drawOptions[0].value);
    const t = setTimeout(() => {
      setDrawPick((c) => (c && !inList(drawOptions, c) && drawOptions[0] ? drawOptions[0].value : c));
    }, 3000);
    return () => clearTimeout(t);
  }, [drawOptions]); // eslint-disable-line react-hooks/exhaustive-deps
  return {
    llmOptions,
    drawOptions,
    llmModel,
    drawModel,
    setLlmModel: store ? setStoreLanguageModel : setLlmPick,
    setDrawModel: store ? setStoreDrawingModel : setDrawPick,
  };
}

export interface SetPageCore<Own> {
  profile: SetPageProfile<Own>;
  engine: SetEngine;
  rootPath: string;
  storeName: string;
  start: SetPageStart;
  own: Own;
  board: BoardState;
  tasks: SetPositionTask[];

  productImages: string[];
  setProductImages: Dispatch<SetStateAction<string[]>>;
  /** The second picture list: style images, or reference pages. */
  secondImages: string[];
  setSecondImages: Dispatch<SetStateAction<string[]>>;
  prompt: string;
  setPrompt: (text: string) => void;
  analysisResult: string;
  setAnalysisResult: (text: string) => void;
  activeKey: string;
  setActiveKey: (key: string) => void;
  aspectRatio: string;
  setAspectRatio: (ratio: string) => void;
  resolution: string;
  setResolution: (resolution: string) => void;
  fontStrategy: string;
  setFontStrategy: (font: string) => void;
  outputLanguage: string;
  setOutputLanguage: (code: string) => void;
  analyzing: boolean;
  setAnalyzing: (on: boolean) => void;
  error: string;
  setError: (text: string) => void;

  models: ReturnType<typeof useSetModels>;
  sizeOptions: ReturnType<typeof useModelSizeOptions>;
  oneKOnly: boolean;
  analysisCost: ReturnType<typeof useCostEstimate>;

  persist: () => void;
  displayUrls: Record<string, string>;
  changeUrls: (patch: Record<string, string> | null, drop?: string[]) => void;
  history: SetHistory;
  /** Shows a saved set; `listedTitle` is the history entry's title, or the address's toast title. */
  loadSet: (folder: string, id: string, listedTitle?: string) => Promise<void>;

  pointsOpen: boolean;
  setPointsOpen: (open: boolean) => void;
  helpOpen: boolean;
  setHelpOpen: (open: boolean) => void;
  inpaint: InpaintTarget | null;
  setInpaint: (target: InpaintTarget | null) => void;
  /** Opens the points notice for a service error that says the points ran out. */
  serviceError: (message: string) => void;
  prepareImage: (file: File) => Promise<string>;
  promptFromFile: (task: SetPositionTask) => Promise<string>;
}

export function useSetPage<Own>(profile: SetPageProfile<Own>): SetPageCore<Own> {
  // State, read once at mount, and the board started from it.
  const { engine, rootPath, storeName, start, board, tasks } = useSetPageStart(profile);
  const [p0] = useState(() => profile.readParams(start));
  const s0 = start.stored;
  const [max1, max2] = profile.maxImages;
  const [productImages, setProductImages] = useState<string[]>(() => list(s0.productImages).slice(0, max1));
  const [secondImages, setSecondImages] = useState<string[]>(() =>
    list(s0[profile.secondImages]).slice(0, max2),
  );
  const [prompt, setPrompt] = useState<string>(typeof s0.prompt === 'string' ? s0.prompt : '');
  const [analysisResult, setAnalysisResult] = useState<string>(
    typeof s0.analysisResult === 'string' ? s0.analysisResult : '',
  );
  const [activeKey, setActiveKey] = useState(p0.activeKey);
  const [aspectRatio, setAspectRatio] = useState(p0.aspectRatio);
  const [resolutionChoice, setResolution] = useState(p0.resolution);
  const [fontStrategy, setFontStrategy] = useState(p0.fontStrategy);
  const [outputLanguage, setOutputLanguage] = useState(p0.outputLanguage);
  const [analyzing, setAnalyzing] = useState(false);
  const [error, setError] = useState('');
  const [pointsOpen, setPointsOpen] = useState(false);
  const [helpOpen, setHelpOpen] = useState(false);
  const [inpaint, setInpaint] = useState<InpaintTarget | null>(null);
  const { own, record, params } = profile.useOwnState(start, p0);

  // Models and sizes.
  const models = useSetModels(profile.models);
  const sizeOptions = useModelSizeOptions(models.drawModel);
  const oneKOnly = isOneKOnlyModel(models.drawModel);
  const resolution = oneKOnly ? '1k' : resolutionChoice;
  const analysisCost = useCostEstimate('image_analysis', {
    llmModelIdOverride: models.llmModel,
    count: 1,
    width: 1024,
    height: 1024,
  });

  // Persistence.
  const pageState: Record<string, unknown> & { productImages: string[] } = {
    productImages,
    [profile.secondImages]: secondImages,
    analysisResult,
    prompt,
    ...(profile.fontInRecord ? { fontStrategy } : {}),
    ...record,
  };
  const paramsState = {
    aspectRatio,
    resolution,
    fontStrategy,
    outputLanguage,
    [profile.activeKeyField]: activeKey,
    ...params,
  };
  const latestParams = useRef(paramsState);
  useLayoutEffect(() => {
    latestParams.current = paramsState;
  });
  const persist = useStoredState(
    pageState,
    (state) => {
      const b = engine.board.get();
      if (profile.paramsWithRecord) {
        try {
          sessionStore.setJson(profile.recordKey, {
            ...readJsonKey(profile.recordKey),
            ...state,
            tasks: restoredTasks(b.tasks),
            taskGroupId: b.groupId,
            currentSetTitle: b.title ?? '',
          });
          sessionStore.setJson(profile.paramsKey, latestParams.current);
        } catch {
          // storage full or unavailable
        }
        return;
      }
      writeTaskRecord(profile.recordKey, { ...state, tasks: b.tasks, taskGroupId: b.groupId });
      if (profile.imageKeys) {
        sessionStore.setJson(profile.imageKeys[0], state.productImages);
        sessionStore.setJson(profile.imageKeys[1], state[profile.secondImages]);
      }
    },
    [...Object.values(pageState), ...(profile.paramsWithRecord ? Object.values(paramsState) : [tasks])],
  );
  const paramsChanges = Object.values(paramsState);
  useEffect(() => {
    if (!profile.paramsWithRecord) sessionStore.setJson(profile.paramsKey, latestParams.current);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- `paramsChanges` lists what the params are made of
  }, paramsChanges);

  usePointsEvent(profile.pointsEvent, () => setPointsOpen(true));

  // Other instances, resume and display addresses.
  const { displayUrls, changeUrls } = useSetPageBoard(profile, tasks, rootPath);

  // Saved sets and the set named by the address.
  const { history: h } = profile;
  const history = useSetHistory(rootPath, h.folders, h.noShopWarning);
  const loadSet = useCallback(
    async (folder: string, id: string, listedTitle?: string) => {
      try {
        const loaded = await h.load(rootPath, folder, id, listedTitle);
        changeUrls(null);
        engine.board.set({
          tasks: loaded.tasks,
          groupId: loaded.groupId,
          ...(profile.paramsWithRecord ? { title: loaded.title } : {}),
        });
        changeUrls(loaded.displayUrls);
        persist();
        showToast('success', `已加载「${loaded.title}」(${loaded.tasks.length} 张)`);
      } catch (e) {
        showToast('error', h.failText(e));
      }
    },
    [rootPath, h, engine, profile.paramsWithRecord, changeUrls, persist],
  );
  useSetFromAddress(
    rootPath,
    (id) => void loadSet(profile.galleryDir, id, h.address.title),
    h.address.invalidText,
    h.address.everyId,
  );

  return {
    profile,
    engine,
    rootPath,
    storeName,
    start,
    own,
    board,
    tasks,
    productImages,
    setProductImages,
    secondImages,
    setSecondImages,
    prompt,
    setPrompt,
    analysisResult,
    setAnalysisResult,
    activeKey,
    setActiveKey,
    aspectRatio,
    setAspectRatio,
    resolution,
    setResolution,
    fontStrategy,
    setFontStrategy,
    outputLanguage,
    setOutputLanguage,
    analyzing,
    setAnalyzing,
    error,
    setError,
    models,
    sizeOptions,
    oneKOnly,
    analysisCost,
    persist,
    displayUrls,
    changeUrls,
    history,
    loadSet,
    pointsOpen,
    setPointsOpen,
    helpOpen,
    setHelpOpen,
    inpaint,
    setInpaint,
    serviceError: (message) => {
      if (isInsufficientPoints(message)) setPointsOpen(true);
    },
    prepareImage: (file) => persistableImage(file, rootPath, profile.stagingKey),
    promptFromFile: (task) =>
      promptOfSavedPng(rootPath, profile.galleryPath ?? `gallery/${profile.galleryDir}`, task),
  };
}
