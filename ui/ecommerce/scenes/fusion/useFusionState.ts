// The state of the fusion page: its pictures, analysis, controls and parameters (from where the page was
// left, session storage kept in step), the model choices and the text of the analysis section shown.
import { pendingAnalysis, isMode, asList, readStart } from './fusionStart';
import { useCallback, useEffect, useRef, useState } from 'react';
import { isOneKOnlyModel } from '@core/catalogue/models-config';
import { sessionStore } from '@core/session/storage';
import { useStore } from '@core/session/store';
import { usePageModels } from '@kit/taskList/usePageModels';
import { useGlobalTaskSync } from '@core/tasks/useGlobalTaskSync';
import {
  defaultControlsForMode,
  formatAnalysisSection,
  mergeControls,
  parseAnalysisSection,
  type AnalysisSection,
  type FusionAnalysis,
  type FusionControls,
  type FusionMode,
} from './fusionPrompts';
import {
  SESSION_BACKGROUNDS_KEY,
  SESSION_PARAMS_KEY,
  SESSION_PRODUCTS_KEY,
  SESSION_TASKS_KEY,
  useFusionStore,
  type FusionTask,
  type HistoryEntry,
} from './fusionState';
import { pageMessage } from '@kit/taskList/pageMessage';
import { useResultDialogs } from '@kit/taskList/useResultDialogs';

function useTimer() {
  const t = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (t.current && clearTimeout(t.current)), []);
  return (ms: number, run: () => void) => {
    if (t.current) clearTimeout(t.current);
    t.current = setTimeout(run, ms);
  };
}

export function useFusionState() {
  const message = pageMessage;
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  const storeName = useStore((s) => s.currentProject?.name ?? '');
  const taskTypes = useStore((s) => s.taskTypeConfigs);
  const { languageModel, drawingModel, setLanguageModel, setDrawingModel, languageOptions, drawingOptions } =
    usePageModels((o) => !/seedream|doubao/i.test(o._modelName || o.value));
  const tasks = useFusionStore((s) => s.tasks);
  const { bind } = useGlobalTaskSync();

  const [start] = useState(readStart);
  const initialMode: FusionMode = isMode(start.params.mode)
    ? start.params.mode
    : isMode(start.page.mode)
      ? start.page.mode
      : 'reuse';
  const [productImages, setProductImages] = useState<string[]>(asList(start.page.productImages));
  const [backgroundImages, setBackgroundImages] = useState<string[]>(asList(start.page.backgroundImages));
  const [analysisResult, setAnalysisResult] = useState(start.page.analysisResult ?? '');
  const [structuredData, setStructuredData] = useState<FusionAnalysis | null>(
    start.page.structuredData ?? null,
  );
  const [mode, setMode] = useState<FusionMode>(initialMode);
  const [controls, setControls] = useState<FusionControls>(() =>
    mergeControls(defaultControlsForMode(initialMode), start.page.fusionControls),
  );
  const [prompt, setPrompt] = useState(start.page.prompt ?? '');
  const [activeSection, setActiveSection] = useState<AnalysisSection>(start.page.activeSection ?? 'overview');
  const [sectionText, setSectionText] = useState('');
  const [sceneTheme, setSceneTheme] = useState(start.params.sceneTheme ?? 'home');
  const [quantity, setQuantity] = useState(start.params.quantity ?? 'auto');
  const [aspectRatio, setAspectRatio] = useState(start.params.aspectRatio ?? '1:1');
  const [chosenResolution, setResolution] = useState(start.params.resolution ?? '1k');
  const [analyzing, setAnalyzing] = useState(pendingAnalysis.id !== null);
  const [lastError, setLastError] = useState('');
  const dialogs = useResultDialogs<FusionTask>();
  const [metadata, setMetadata] = useState<FusionTask | null>(null);
  const [history, setHistory] = useState<HistoryEntry[] | null>(null);
  const [galleryKey, setGalleryKey] = useState(0);
  // A drawing model limited to 1K forces the resolution as soon as it is selected.
  const resolution = drawingModel && isOneKOnlyModel(drawingModel) ? '1k' : chosenResolution;
  const debounce = useTimer();
  const sectionTimer = useTimer();
  const latest = useRef({ mode, drawingModel, aspectRatio, resolution, root, storeName, productImages });
  useEffect(() => {
    latest.current = { mode, drawingModel, aspectRatio, resolution, root, storeName, productImages };
  });

  // Start.
  useEffect(() => {
    if (start.migrated.length > 0) {
      message.info('已从旧版「融入背景」迁移:' + start.migrated.join('、') + '。商品图/背景图需重新上传。');
    }
  }, [start, message]);

  // Persistence.
  useEffect(() => {
    sessionStore.setJson(SESSION_PARAMS_KEY, { mode, sceneTheme, quantity, aspectRatio, resolution });
  }, [mode, sceneTheme, quantity, aspectRatio, resolution]);
  useEffect(() => void sessionStore.setJson(SESSION_PRODUCTS_KEY, productImages), [productImages]);
  useEffect(() => void sessionStore.setJson(SESSION_BACKGROUNDS_KEY, backgroundImages), [backgroundImages]);
  const writePageState = useRef(() => undefined as void);
  useEffect(() => {
    writePageState.current = () =>
      void sessionStore.setJson(SESSION_TASKS_KEY, {
        productImages,
        backgroundImages,
        analysisResult,
        fusionControls: controls,
        mode,
        prompt,
        structuredData,
        activeSection,
      });
  });
  useEffect(() => {
    debounce(2000, () => writePageState.current());
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [
    productImages,
    backgroundImages,
    analysisResult,
    controls,
    mode,
    prompt,
    structuredData,
    activeSection,
    tasks,
  ]);
  useEffect(() => () => writePageState.current(), []);

  // The section text.
  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setSectionText(formatAnalysisSection(activeSection, structuredData));
    // Only a new analysis or another section rewrites the text being edited.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [activeSection, structuredData === null]);

  const commitSection = useCallback(() => {
    setStructuredData((current) =>
      current ? parseAnalysisSection(activeSection, sectionText, current) : current,
    );
  }, [activeSection, sectionText]);
  return {
    message,
    root,
    storeName,
    taskTypes,
    languageModel,
    drawingModel,
    setLanguageModel,
    setDrawingModel,
    tasks,
    initialMode,
    resolution,
    debounce,
    sectionTimer,
    latest,
    languageOptions,
    drawingOptions,
    writePageState,
    commitSection,
    productImages,
    setProductImages,
    backgroundImages,
    setBackgroundImages,
    analysisResult,
    setAnalysisResult,
    structuredData,
    setStructuredData,
    mode,
    setMode,
    controls,
    setControls,
    prompt,
    setPrompt,
    activeSection,
    setActiveSection,
    sectionText,
    setSectionText,
    sceneTheme,
    setSceneTheme,
    quantity,
    setQuantity,
    aspectRatio,
    setAspectRatio,
    chosenResolution,
    setResolution,
    analyzing,
    setAnalyzing,
    lastError,
    setLastError,
    dialogs,
    metadata,
    setMetadata,
    history,
    setHistory,
    galleryKey,
    setGalleryKey,
    bind,
  };
}
