// The drawing engine's page state: the parameters and the task list kept in page memory, the edit and
// post-process pictures kept in session storage, and what the view alone needs (mention list, enlarged
// picture, gallery reload, the mask pad).
import { useRef, useState } from 'react';
import type { EnhanceConfig } from '@drawing/vocab';
import { DEFAULT_ENHANCE_CONFIG } from '@drawing/vocab';
import { sessionStore } from '@core/session/storage';
import { usePageMemory } from '@core/shop/usePageMemory';
import type { SizeValue } from '@core/tasks/unifiedSubmit';
import type { MaskHandle, MaskTool } from '../mask/MaskPad';
import {
  DEFAULT_ADVANCED,
  DEFAULT_BATCH_SIZE,
  DEFAULT_MARGINS,
  DEFAULT_MODEL,
  EDIT_IMAGE_KEY,
  PAGE_KEY,
  POST_PROCESS_IMAGE_KEY,
  type AdvancedParams,
  type DrawingEngineTask,
  type DrawingMode,
  type OutpaintMargins,
} from './engineModel';

const keepable = (v: unknown) => (typeof v === 'string' && v !== '' && !v.startsWith('blob:') ? v : '');
const readKey = (key: string) => keepable(sessionStore.get(key));
function writeKey(key: string, v: string) {
  if (v.startsWith('asset:') || v.startsWith('http')) sessionStore.set(key, v);
  else sessionStore.remove(key);
}

export function useEngineState(initialPrompt: string) {
  const [prompt, setPrompt] = useState(initialPrompt);
  const [negativePrompt, setNegativePrompt] = useState('');
  const [drawingMode, setDrawingMode] = useState<DrawingMode>('text2img');
  const [selectedModel, setSelectedModel] = useState(DEFAULT_MODEL);
  const [languageModel, setLanguageModel] = useState('');
  const [sizeValue, setSizeValue] = useState<SizeValue>({ ratio: '1:1', resolution: '2K' });
  const [batchSizes, setBatchSizes] = useState<string[]>([DEFAULT_BATCH_SIZE]);
  const [batchMode, setBatchMode] = useState(false);
  const [activeSwitches, setActiveSwitches] = useState<string[]>([]);
  const [viewEnabled, setViewEnabled] = useState(false);
  const [enhanceConfig, setEnhanceConfig] = useState<
    EnhanceConfig & { outputFormat?: string; negativePromptMode?: string }
  >({
    ...DEFAULT_ENHANCE_CONFIG,
    outputFormat: 'main_plus_negative',
    negativePromptMode: 'auto',
  });
  const [creativeResult, setCreativeResult] = useState('');
  const [inpaintMode, setInpaintMode] = useState<MaskTool>('brush');
  const [brushSize, setBrushSize] = useState(30);
  const [outpaintSizes, setOutpaintSizes] = useState<OutpaintMargins>({ ...DEFAULT_MARGINS });
  const [advancedParams, setAdvancedParams] = useState<AdvancedParams>({ ...DEFAULT_ADVANCED });
  const [showAdvanced, setShowAdvanced] = useState(false);
  const [pendingSubmitValues, setPendingSubmitValues] = useState<boolean | null>(null);
  const [gallery, setGallery] = useState<DrawingEngineTask[]>([]);
  const [previewTaskId, setPreviewTaskId] = useState<string | null>(null);
  const [previewMode, setPreviewMode] = useState<'grid' | 'single'>('grid');
  const [previewImageIndex, setPreviewImageIndex] = useState(0);
  const [editImage, setEditImageState] = useState(() => readKey(EDIT_IMAGE_KEY));
  const [postImage, setPostImageState] = useState(() => readKey(POST_PROCESS_IMAGE_KEY));
  const [busy, setBusy] = useState(false);
  const [bottomError, setBottomError] = useState('');
  const [reasons, setReasons] = useState<string[] | null>(null);
  const [adminCaps, setAdminCaps] = useState<Record<string, string[]>>({});
  const [polishing, setPolishing] = useState(false);
  const [mention, setMention] = useState<number | null>(null);
  const [maxView, setMaxView] = useState<string | null>(null);
  const [galleryKey, setGalleryKey] = useState(0);
  const mask = useRef<MaskHandle | null>(null);
  const waits = useRef(new Set<string>());
  const copied = useRef(new Set<string>());
  const counter = useRef(0);
  /** Whether the page is shown (a submission answered after the page was left is no longer its own). */
  const alive = useRef(false);
  const lastPromptRef = useRef(prompt);

  usePageMemory(
    PAGE_KEY,
    {
      prompt: [prompt, setPrompt],
      negativePrompt: [negativePrompt, setNegativePrompt],
      drawingMode: [drawingMode, setDrawingMode],
      selectedModel: [selectedModel, setSelectedModel],
      sizeValue: [sizeValue, setSizeValue],
      batchSizes: [batchSizes, setBatchSizes],
      batchMode: [batchMode, setBatchMode],
      activeSwitches: [activeSwitches, setActiveSwitches],
      viewEnabled: [viewEnabled, setViewEnabled],
      enhanceConfig: [enhanceConfig, setEnhanceConfig],
      creativeResult: [creativeResult, setCreativeResult],
      inpaintMode: [inpaintMode, setInpaintMode],
      brushSize: [brushSize, setBrushSize],
      outpaintSizes: [outpaintSizes, setOutpaintSizes],
      advancedParams: [advancedParams, setAdvancedParams],
      showAdvanced: [showAdvanced, setShowAdvanced],
      pendingSubmitValues: [pendingSubmitValues, setPendingSubmitValues],
      gallery: [gallery, setGallery],
      previewTaskId: [previewTaskId, setPreviewTaskId],
      previewMode: [previewMode, setPreviewMode],
      previewImageIndex: [previewImageIndex, setPreviewImageIndex],
    },
    { clearOnReset: 'all' },
  );

  const setEditImage = (v: string) => {
    setEditImageState(v);
    writeKey(EDIT_IMAGE_KEY, v);
  };
  const setPostImage = (v: string) => {
    setPostImageState(v);
    writeKey(POST_PROCESS_IMAGE_KEY, v);
  };

  return {
    prompt,
    setPrompt,
    negativePrompt,
    setNegativePrompt,
    drawingMode,
    setDrawingMode,
    selectedModel,
    setSelectedModel,
    languageModel,
    setLanguageModel,
    sizeValue,
    setSizeValue,
    batchSizes,
    setBatchSizes,
    batchMode,
    setBatchMode,
    activeSwitches,
    setActiveSwitches,
    viewEnabled,
    setViewEnabled,
    enhanceConfig,
    setEnhanceConfig,
    creativeResult,
    setCreativeResult,
    inpaintMode,
    setInpaintMode,
    brushSize,
    setBrushSize,
    outpaintSizes,
    setOutpaintSizes,
    advancedParams,
    setAdvancedParams,
    showAdvanced,
    setShowAdvanced,
    setPendingSubmitValues,
    gallery,
    setGallery,
    previewTaskId,
    setPreviewTaskId,
    previewMode,
    setPreviewMode,
    previewImageIndex,
    setPreviewImageIndex,
    editImage,
    setEditImage,
    setEditImageState,
    postImage,
    setPostImage,
    setPostImageState,
    busy,
    setBusy,
    bottomError,
    setBottomError,
    reasons,
    setReasons,
    adminCaps,
    setAdminCaps,
    polishing,
    setPolishing,
    mention,
    setMention,
    maxView,
    setMaxView,
    galleryKey,
    setGalleryKey,
    mask,
    waits,
    copied,
    counter,
    alive,
    lastPromptRef,
  };
}

export type EngineState = ReturnType<typeof useEngineState>;
