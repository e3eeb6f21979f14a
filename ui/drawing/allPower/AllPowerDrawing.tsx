// The page "全能绘图" ("/all-power-drawing"): a prompt with up to ten numbered references (@1, @2, …), a
// layout type with view switches, optional polishing by a language model, typography, then up to nine
// variations submitted in parallel; results appear one by one and are saved as one named set.
// The page follows the store and its props in effects (model lists, capabilities, measured sizes).
/* eslint-disable react-hooks/set-state-in-effect */
import { useEffect, useMemo, useRef, useState, type DragEvent, type KeyboardEvent } from 'react';
import {
  Alert,
  App as AntApp,
  Badge,
  Button,
  Card,
  Image,
  Input,
  InputNumber,
  Modal,
  Select,
  Space,
  Switch,
} from 'antd';
import { useLocation, useNavigate } from 'react-router-dom';
import { resolveModelId, useCostEstimate } from '@core/catalogue/costEstimator';
import { canonicalModelName, getModelOptions, getModelsByCapability } from '@core/catalogue/models-config';
import { creativeExpand, optimizePrompt } from '@core/service/prompts';
import { localStore, sessionStore } from '@core/session/storage';
import { useStore } from '@core/session/store';
import { ensureProjectAccess } from '@core/shop/projectFs';
import { normalizeToPersistableUrl } from '@core/shop/stagingImageStore';
import { pageReset, usePageMemory } from '@core/shop/usePageMemory';
import { pollTask } from '@core/tasks/pollTask';
import { markTaskSaved } from '@core/tasks/taskLedger';
import type { SizeValue } from '@core/tasks/unifiedSubmit';
import {
  DEFAULT_FONT_SETTINGS,
  FontTemplateSelector,
  GlobalSizeSelector,
  ModelSelect,
  buildFontPrompt,
  type FontSettings,
} from '@kit/controls';
import {
  loadImageSize,
  resolveAssetReferences,
  resolveModelSizeWithFallback,
  submitDrawing,
} from '@kit/drawing';
import { uploadReferenceImage } from '@kit/intake';
import { EcommerceLayout } from '@kit/layout';
import { buildSetTitleBase, formatSeqNo, nextSetImageSequence } from '@media/galleryNaming';
import {
  EDIT_METADATA_KEY,
  EDIT_PROMPT_KEY,
  clearDrawingHandOvers,
  peekDrawingHandOvers,
} from '@media/pages/drawingHandOvers';
import {
  CREATIVE_STYLE_PRESETS,
  DEFAULT_ENHANCE_CONFIG,
  DEFAULT_LAYOUT_TYPE,
  EnhanceControls,
  LAYOUT_TYPES,
  VIEW_SWITCHES,
  VIEW_SWITCH_GROUPS,
  buildEnhanceRequirements,
  creativeStyleGuidance,
  layoutSwitchSet,
  switchesOnChoosing,
  toggleSwitch,
  type EnhanceConfig,
} from '@drawing/vocab';
import { DrawingPostProcess } from '../postProcessEditor/DrawingPostProcess';
import { PageGallery } from '../shared/PageGallery';
import { rewritePrompt } from '../shared/rewritePrompt';
import {
  ASSETS_KEY,
  GALLERY_DIR,
  MAX_ASSETS,
  MAX_COUNT,
  PAGE_KEY,
  TASK_TYPE,
  buildPolishRequest,
  buildViewSection,
  insertMention,
  moveItem,
  opensMentionList,
  sizeStringOf,
  withSection,
  type AllPowerAsset,
} from './allPowerModel';
import {
  resetRun,
  runClaims,
  runSavePlan,
  saveResult,
  setRunState,
  startRun,
  useAllPowerRun,
  watchRun,
} from './runStore';
import { errorMessageText } from '@core/service/errors';
import { drawGroupPrefix } from '@core/shop/fileNames';
import { RefreshIcon } from '@kit/controls/RefreshHelpIcons';

const DEFAULT_SIZE: SizeValue = { ratio: '1:1', resolution: '2K' };
const NO_SHOP_ERROR =
  '未选店铺：图片将无法保存到本地图库。请先在 Projects 页选/创建店铺并点击「进入店铺」按钮';

function readAssets(): AllPowerAsset[] {
  const v = sessionStore.getJson(ASSETS_KEY);
  return Array.isArray(v) ? (v.filter((a) => a && typeof a.url === 'string') as AllPowerAsset[]) : [];
}

export default function AllPowerDrawing() {
  const { message } = AntApp.useApp();
  const navigate = useNavigate();
  const location = useLocation();
  const shop = useStore((s) => s.currentProject);
  const root = shop?.rootPath ?? '';
  const balance = useStore((s) => s.pointsBalance);
  const outputLanguage = useStore((s) => s.outputLanguage);
  const taskTypeConfigs = useStore((s) => s.taskTypeConfigs);
  const modelConfigVersion = useStore((s) => s.modelConfigs);
  const run = useAllPowerRun();

  const [prompt, setPrompt] = useState('');
  const [sizeValue, setSizeValue] = useState<SizeValue>(DEFAULT_SIZE);
  const [previewImage, setPreviewImage] = useState('');
  const [layoutType, setLayoutType] = useState(DEFAULT_LAYOUT_TYPE);
  const [activeSwitches, setActiveSwitches] = useState<string[]>([]);
  const [enhanceOn, setEnhanceOn] = useState(false);
  const [enhance, setEnhance] = useState<EnhanceConfig>({ ...DEFAULT_ENHANCE_CONFIG });
  const [font, setFont] = useState<FontSettings>(DEFAULT_FONT_SETTINGS);
  const [styleKey, setStyleKey] = useState('');
  const [count, setCount] = useState(1);
  const [assets, setAssetsState] = useState<AllPowerAsset[]>(readAssets);
  const [natural, setNatural] = useState<{ width: number; height: number } | null>(null);
  const [shown, setShown] = useState(0);
  const [mention, setMention] = useState<{ at: number; above: boolean } | null>(null);
  const [expanding, setExpanding] = useState(false);
  const [bannerClosed, setBannerClosed] = useState(false);
  const [galleryKey, setGalleryKey] = useState(0);
  const [galleryTab, setGalleryTab] = useState<{ tab: 'gallery' | 'works'; category?: string }>({
    tab: 'gallery',
  });
  const [full, setFull] = useState<string | null>(null);
  const dragFrom = useRef<number | null>(null);
  const text = useRef<any>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const lastText = useRef('');

  usePageMemory(PAGE_KEY, {
    prompt: [prompt, setPrompt],
    sizeValue: [sizeValue, setSizeValue],
    previewImage: [previewImage, setPreviewImage],
    layoutType: [layoutType, setLayoutType],
    activeSwitches: [activeSwitches, setActiveSwitches],
    enhanceOn: [enhanceOn, setEnhanceOn],
    enhanceConfig: [enhance, setEnhance],
    count: [count, setCount],
    styleKey: [styleKey, setStyleKey],
  });

  const setAssets = (next: AllPowerAsset[]) => {
    setAssetsState(next);
    sessionStore.setJson(ASSETS_KEY, next);
  };

  // Models: the catalogue's image models and the language models that analyse images.
  // eslint-disable-next-line react-hooks/exhaustive-deps -- recomputed when the catalogue reloads
  const drawingModels = useMemo(() => getModelOptions('image'), [modelConfigVersion]);
  // eslint-disable-next-line react-hooks/exhaustive-deps -- recomputed when the catalogue reloads
  const languageModels = useMemo(() => getModelsByCapability('image_analysis'), [modelConfigVersion]);
  const selectedDrawing = useStore((s) => s.selectedDrawingModel);
  const selectedLanguage = useStore((s) => s.selectedLanguageModel);
  const setDrawing = useStore((s) => s.setSelectedDrawingModel);
  const setLanguage = useStore((s) => s.setSelectedLanguageModel);
  useEffect(() => {
    if (drawingModels.length === 0 || drawingModels.some((m) => m.value === selectedDrawing)) return;
    const tt = taskTypeConfigs.find((t: any) => t.task_id === TASK_TYPE) as any;
    const llm = tt ? String(tt.llm_model_id ?? tt.llmModelId ?? '') : '';
    setDrawing(drawingModels.find((m) => m.value === llm)?.value ?? drawingModels[0].value);
  }, [drawingModels, selectedDrawing, taskTypeConfigs, setDrawing]);
  useEffect(() => {
    if (languageModels.length > 0 && !languageModels.some((m) => m.value === selectedLanguage))
      setLanguage(languageModels[0].value);
  }, [languageModels, selectedLanguage, setLanguage]);

  // A run left while generating is followed again (results saved once however often the page mounts).
  useEffect(() => {
    watchRun();
  }, []);
  useEffect(() => {
    setShown(Math.max(0, run.results.length - 1));
  }, [run.results.length]);

  useEffect(() => {
    let live = true;
    const first = assets[0]?.url;
    if (!first) {
      setNatural(null);
      return;
    }
    void loadImageSize(first).then((s) => live && setNatural(s));
    return () => {
      live = false;
    };
  }, [assets]);

  const size = useMemo(() => {
    try {
      return resolveModelSizeWithFallback(selectedDrawing, sizeValue, natural);
    } catch {
      return { width: 1024, height: 1024 };
    }
  }, [selectedDrawing, sizeValue, natural]);
  const drawCost = useCostEstimate(TASK_TYPE, {
    drawingModelId: resolveModelId(selectedDrawing),
    count: Math.max(1, count),
    width: size.width,
    height: size.height,
  });
  const creativeCost = useCostEstimate('creative', {
    llmModelIdOverride: resolveModelId(selectedLanguage, 'language'),
    count: 1,
    width: 1024,
    height: 1024,
  });

  const addAssetUrls = (urls: string[], okText: string) => {
    const current = readAssets();
    if (current.length >= MAX_ASSETS) {
      message.warning('参考图最多' + MAX_ASSETS + '张');
      return;
    }
    const now = Date.now();
    const added = urls.slice(0, MAX_ASSETS - current.length).map((url, i) => ({
      id: 'asset_' + now + '_' + i,
      url,
      name: '',
      type: 'style' as const,
    }));
    setAssets([...current, ...added]);
    message.success(okText);
  };

  // What the gallery pages handed over arrives here: their pictures become references (an edited picture is
  // also the preview), and a prompt edited in the gallery ("?editFromGallery=1") fills the prompt box. The
  // inbox is emptied only once a render shows what it held (and page memory has stored it), so a page that is
  // mounted again right away takes the same hand-over again; a picture already among the assets is not added twice.
  const [arrivals, setArrivals] = useState(0);
  useEffect(() => {
    const handOvers = peekDrawingHandOvers();
    const editing = new URLSearchParams(location.search).has('editFromGallery');
    if (handOvers.length === 0 && !editing) return;
    for (const h of handOvers) {
      if (!readAssets().some((a) => a.url === h.url))
        addAssetUrls([h.url], h.kind === 'edit' ? '已添加为参考图' : '已添加到参考图');
      if (h.kind === 'edit') setPreviewImage(h.url);
    }
    const edited = editing ? localStore.get(EDIT_PROMPT_KEY) : null;
    if (edited) {
      setPrompt(edited);
      lastText.current = edited;
      const settings = localStore.getJson(EDIT_METADATA_KEY) as { model?: unknown } | null;
      const model = resolveModelId(settings?.model);
      if (model !== undefined && drawingModels.some((m) => m.value === String(model)))
        setDrawing(String(model));
    }
    setArrivals((n) => n + 1);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- taken once per arrival (mount or new query)
  }, [location.search]);
  useEffect(() => {
    if (arrivals === 0) return;
    clearDrawingHandOvers();
    if (!new URLSearchParams(location.search).has('editFromGallery')) return;
    localStore.remove(EDIT_PROMPT_KEY);
    localStore.remove(EDIT_METADATA_KEY);
    navigate(location.pathname, { replace: true });
    // eslint-disable-next-line react-hooks/exhaustive-deps -- after the render of each arrival
  }, [arrivals]);

  const addFiles = async (files: File[]) => {
    if (files.some((f) => !f.type.startsWith('image/'))) {
      message.warning('只能添加图片文件');
      return;
    }
    for (const file of files) {
      if (readAssets().length >= MAX_ASSETS) break;
      const r = await uploadReferenceImage(file, 'style');
      if (!r.success || !r.image) {
        console.warn('素材上传失败:', r.error);
        continue;
      }
      const url = await normalizeToPersistableUrl(r.image.url, file, root, PAGE_KEY);
      const list = readAssets();
      if (list.length >= MAX_ASSETS) break;
      setAssets([...list, { id: r.image.id, url, name: r.image.name || file.name, type: 'style' }]);
    }
  };

  const onPromptChange = (value: string, caret: number) => {
    const before = lastText.current;
    lastText.current = value;
    setPrompt(value);
    if (mention && value[mention.at] !== '@') setMention(null);
    if (opensMentionList(before, value, caret, assets.length)) {
      const box = (
        text.current?.resizableTextArea?.textArea as HTMLTextAreaElement | undefined
      )?.getBoundingClientRect();
      setMention({ at: caret - 1, above: !box || box.top >= 288 });
    }
  };
  useEffect(() => {
    lastText.current = prompt;
  }, [prompt]);

  const chooseMention = (n: number) => {
    if (!mention) return;
    const r = insertMention(prompt, mention.at, n);
    setPrompt(r.text);
    lastText.current = r.text;
    setMention(null);
    requestAnimationFrame(() => {
      const el = text.current?.resizableTextArea?.textArea as HTMLTextAreaElement | undefined;
      el?.focus();
      el?.setSelectionRange(r.caret, r.caret);
    });
  };

  const submit = async () => {
    if (!prompt.trim()) {
      message.warning('请输入提示词');
      return;
    }
    if (!root) {
      setRunState({ error: NO_SHOP_ERROR });
      return;
    }
    setRunState({ error: '', generating: true });
    try {
      const { resolvedPrompt, errors } = resolveAssetReferences(prompt, assets);
      errors.forEach((e) => message.warning(e));
      const section = buildViewSection(layoutType, activeSwitches, enhance.layoutDescription);
      const withView = withSection(section, resolvedPrompt);
      let finalPrompt = withView;
      if (enhanceOn) {
        try {
          const reply: any = await optimizePrompt({
            prompt: buildPolishRequest(buildEnhanceRequirements(enhance), resolvedPrompt),
            output_language: outputLanguage,
            model: selectedLanguage,
          } as any);
          if (reply?.optimized_prompt) finalPrompt = withSection(section, String(reply.optimized_prompt));
        } catch (e) {
          console.warn('[AllPowerDrawing] 润饰失败，使用原提示词:', e);
        }
      }
      const fontText = buildFontPrompt(font);
      if (fontText) finalPrompt += '\n' + fontText;
      const sizeString = sizeStringOf(sizeValue);
      // The model is named by its catalogue model name in the set title and the saved metadata (the selector's
      // value is the catalogue id), as the drawing engine names it.
      const modelName = canonicalModelName(selectedDrawing) ?? selectedDrawing;
      // The set's title is chosen before the tasks go out, so every result of the run is named alike.
      const base = buildSetTitleBase({
        feature: '超能',
        storeName: shop?.name,
        platformOrMode: modelName,
        setName: sizeString || '默认尺寸',
      });
      const setTitle = base + '-' + formatSeqNo(await nextSetImageSequence(root, GALLERY_DIR, base));
      const n = Math.min(MAX_COUNT, Math.max(1, count));
      const runContext = {
        saveRootPath: root,
        storeName: shop?.name ?? '',
        sizeString,
        pngMetadata: {
          prompt: withView,
          model: modelName,
          ...(sizeString ? { size: sizeString } : {}),
        },
        groupPrefix: drawGroupPrefix(),
        setTitle,
      };
      const ids = await submitDrawing(
        finalPrompt,
        {
          modelId: selectedDrawing,
          sizeValue,
          assets: assets.map((a) => ({ url: a.url, type: a.type })),
          billing_task_id: TASK_TYPE,
          taskType: TASK_TYPE,
          // Each variation's file is planned before it goes out, so a reload still saves it in the set.
          savePlan: (i) => runSavePlan(runContext, i),
          claims: runClaims,
        },
        n,
      );
      if (ids.length > 0) message.success('已并行提交 ' + ids.length + ' 个任务，单张完成即自动显示');
      setShown(0);
      startRun({ taskIds: ids, handledTaskIds: [], ...runContext });
    } catch (e) {
      const text = errorMessageText(e, '生成失败', { detail: 'text', strings: false });
      setRunState({ error: text, generating: false });
    }
  };

  const expand = async () => {
    if (!prompt.trim()) {
      message.warning('请先输入提示词');
      return;
    }
    if (balance > 0 && balance < creativeCost.total) {
      message.warning('翎币不足：需要 ' + creativeCost.total + ' 翎币，当前余额 ' + balance);
      return;
    }
    await rewritePrompt({
      message,
      setBusy: setExpanding,
      ask: async () => {
        const id = resolveModelId(selectedLanguage, 'language');
        const reply = await creativeExpand({
          prompt,
          ...(id !== undefined ? { model_id: id } : { model: selectedLanguage }),
          style_guidance: creativeStyleGuidance(styleKey),
          output_language: outputLanguage,
        } as any);
        const r = await pollTask(reply.task_id, { timeoutMs: 120000, intervalMs: 3000 });
        if (!r.success) throw new Error(r.error || '创意拓展失败');
        return String(r.resultText ?? r.imageUrls?.[0] ?? '').trim();
      },
      apply: setPrompt,
      doneText: '创意拓展完成',
      empty: { kind: 'warning', text: '创意拓展未返回有效内容，请重试（已保留你的原始输入）' },
      failText: '创意拓展失败',
    });
  };

  const refresh = () => {
    setPrompt('');
    setLayoutType(DEFAULT_LAYOUT_TYPE);
    setActiveSwitches([]);
    setEnhance({ ...DEFAULT_ENHANCE_CONFIG });
    setEnhanceOn(false);
    setFont(DEFAULT_FONT_SETTINGS);
    setStyleKey('');
    setSizeValue(DEFAULT_SIZE);
    setCount(1);
    setPreviewImage('');
    setAssetsState([]);
    resetRun();
    sessionStore.remove(ASSETS_KEY);
    pageReset({ pageKeys: [PAGE_KEY] });
  };

  const authorise = async () => {
    const pending = run.pendingAuth;
    const ctx = run.context;
    setRunState({ pendingAuth: [] });
    if (pending.length === 0 || !ctx) return;
    if (!(await ensureProjectAccess())) {
      message.warning('未选择店铺目录，图片未自动保存');
      return;
    }
    // Every result that waited is saved; each task is marked saved with its files.
    const savedPaths = new Map<string, { id: number | string; paths: string[] }>();
    let failure = '';
    let missing = false;
    for (const p of pending) {
      try {
        const bytes = p.bytes ? Uint8Array.from(p.bytes) : undefined;
        const path = await saveResult(ctx, p.index, p.number, bytes, p.url);
        if (!path) {
          missing = true;
          continue;
        }
        const entry = savedPaths.get(String(p.taskId)) ?? { id: p.taskId, paths: [] };
        entry.paths.push(path);
        savedPaths.set(String(p.taskId), entry);
      } catch (e) {
        failure = errorMessageText(e, '未知错误', { detail: 'text', strings: false });
      }
    }
    for (const { id, paths } of savedPaths.values()) markTaskSaved(id, paths);
    if (failure) message.error('已授权目录，但自动保存失败：' + failure);
    else if (missing) message.warning('已授权目录，但保存未返回路径，请重试');
    else message.success('已授权目录，图片已自动保存到图库');
  };

  const visible = layoutSwitchSet(layoutType).visible;
  const results = run.results;
  const current = results[Math.min(shown, results.length - 1)];

  const onDragStart = (i: number) => (dragFrom.current = i);
  const onDropOn = (e: DragEvent, i: number) => {
    e.preventDefault();
    if (dragFrom.current === null) return;
    setAssets(moveItem(assets, dragFrom.current, i));
    dragFrom.current = null;
  };

  const operationPanel = (
    <Space direction="vertical" style={{ width: '100%' }}>
      <Card size="small">
        <div>语言模型</div>
        <ModelSelect
          style={{ width: '100%' }}
          options={languageModels}
          value={selectedLanguage || undefined}
          onChange={(v) => setLanguage(String(v ?? ''))}
        />
        <div style={{ marginTop: 8 }}>绘图模型</div>
        <ModelSelect
          data-testid="ap-drawing-model"
          style={{ width: '100%' }}
          options={drawingModels}
          value={selectedDrawing || undefined}
          onChange={(v) => setDrawing(String(v ?? ''))}
        />
      </Card>
      <Card size="small" title="视图开关">
        <div>布局类型</div>
        <Select
          data-testid="ap-layout"
          style={{ width: '100%' }}
          value={layoutType}
          options={LAYOUT_TYPES.map((t) => ({ value: t, label: t }))}
          onChange={(t) => {
            setLayoutType(t);
            setActiveSwitches(switchesOnChoosing(t));
          }}
        />
        <div style={{ marginTop: 8 }}>视图开关（点击切换）</div>
        {VIEW_SWITCH_GROUPS.map((g) => {
          const keys = visible.filter((k) => VIEW_SWITCHES[k].group === g);
          if (keys.length === 0) return null;
          return (
            <div key={g} style={{ marginTop: 4 }}>
              <span style={{ color: '#999', marginRight: 6 }}>{g}</span>
              {keys.map((k) => (
                <Button
                  key={k}
                  size="small"
                  data-switch={k}
                  type={activeSwitches.includes(k) ? 'primary' : 'default'}
                  style={{ margin: 2 }}
                  onClick={() => setActiveSwitches(toggleSwitch(activeSwitches, k))}
                >
                  {VIEW_SWITCHES[k].label}
                </Button>
              ))}
            </div>
          );
        })}
      </Card>
      <Card
        size="small"
        title="润饰控制"
        extra={
          <Space>
            增强生效
            <Switch size="small" checked={enhanceOn} onChange={setEnhanceOn} />
          </Space>
        }
      >
        <EnhanceControls
          config={enhance}
          disabled={!enhanceOn}
          onChange={(c) => setEnhance((o) => ({ ...o, ...c }))}
        />
      </Card>
      <FontTemplateSelector value={font} onChange={setFont} />
    </Space>
  );

  const promptColumn = (
    <Space direction="vertical" style={{ width: '100%' }}>
      <div style={{ position: 'relative' }}>
        <div>原始提示词</div>
        <Input.TextArea
          ref={text}
          data-testid="ap-prompt"
          rows={6}
          style={{ minHeight: 120 }}
          placeholder="输入提示词描述...（输入 @ 引用参考图）"
          value={prompt}
          onChange={(e) => onPromptChange(e.target.value, e.target.selectionStart ?? e.target.value.length)}
          onKeyDown={(e: KeyboardEvent) => {
            if (e.key === 'Escape') setMention(null);
          }}
        />
        {mention && (
          <div
            data-testid="ap-mention"
            style={{
              position: 'absolute',
              left: 8,
              [mention.above ? 'bottom' : 'top']: mention.above ? '100%' : '100%',
              zIndex: 20,
              background: '#fff',
              boxShadow: '0 6px 16px rgba(0,0,0,0.15)',
              borderRadius: 6,
              padding: 6,
              width: 320,
            }}
          >
            <div style={{ fontSize: 12, color: '#999' }}>
              {'选择要引用的参考图（' + assets.length + ' 张）'}
            </div>
            {assets.map((a, i) => (
              <div
                key={a.id}
                data-mention={i + 1}
                onMouseDown={(e) => {
                  e.preventDefault();
                  chooseMention(i + 1);
                }}
                style={{ display: 'flex', alignItems: 'center', gap: 8, cursor: 'pointer', padding: 2 }}
              >
                <b>{'@' + (i + 1)}</b>
                <img src={a.url} alt="" style={{ width: 64, height: 64, objectFit: 'cover' }} />
                <span>{a.name || '参考图 ' + (i + 1)}</span>
                <span style={{ color: '#999' }}>{a.type}</span>
              </div>
            ))}
          </div>
        )}
      </div>
      <div>参考图（最多10张）</div>
      <div style={{ display: 'flex', flexWrap: 'wrap', gap: 8 }} data-testid="ap-assets">
        {assets.map((a, i) => (
          <div
            key={a.id}
            draggable
            data-asset={i + 1}
            onDragStart={() => onDragStart(i)}
            onDragOver={(e) => e.preventDefault()}
            onDrop={(e) => onDropOn(e, i)}
            style={{ width: 80, position: 'relative' }}
          >
            <Badge count={'@' + (i + 1)} style={{ backgroundColor: '#1677ff' }} offset={[-20, 6]}>
              <Image
                src={a.url}
                width={80}
                height={80}
                style={{ objectFit: 'cover' }}
                preview={{ mask: '点击查看原图' }}
              />
            </Badge>
            <Button
              size="small"
              type="link"
              danger
              onClick={() => setAssets(assets.filter((x) => x.id !== a.id))}
            >
              移除
            </Button>
          </div>
        ))}
        {assets.length < MAX_ASSETS && (
          <div
            role="button"
            data-testid="ap-add-asset"
            onClick={() => fileInput.current?.click()}
            style={{
              width: 80,
              height: 80,
              border: '1px dashed #d9d9d9',
              display: 'flex',
              alignItems: 'center',
              justifyContent: 'center',
              cursor: 'pointer',
            }}
          >
            添加
          </div>
        )}
        <input
          ref={fileInput}
          data-testid="ap-asset-file"
          type="file"
          accept="image/*"
          multiple
          hidden
          onChange={(e) => {
            const files = [...(e.target.files ?? [])];
            e.target.value = '';
            if (files.length) void addFiles(files);
          }}
        />
      </div>
      <Space wrap>
        <div>
          <div>尺寸</div>
          <GlobalSizeSelector modelId={selectedDrawing} value={sizeValue} onSizeChange={setSizeValue} />
        </div>
        <div>
          <div>数量</div>
          <InputNumber
            data-testid="ap-count"
            min={1}
            max={MAX_COUNT}
            value={count}
            onChange={(v) => setCount(Math.min(MAX_COUNT, Math.max(1, Number(v) || 1)))}
          />
        </div>
      </Space>
      <div>创意拓展风格</div>
      <Space.Compact style={{ width: '100%' }}>
        <Select
          style={{ flex: 1 }}
          value={styleKey}
          onChange={setStyleKey}
          options={[
            { value: '', label: '通用' },
            ...CREATIVE_STYLE_PRESETS.flatMap((c) => [
              { value: '__' + c.key, label: '— ' + c.label + ' —', disabled: true },
              ...c.presets.map((p) => ({ value: p.key, label: p.label })),
            ]),
          ]}
        />
        <Button loading={expanding} onClick={() => void expand()}>
          {'创意拓展 (' + (creativeCost.total || '?') + '翎币)'}
        </Button>
      </Space.Compact>
      <Button
        type="primary"
        block
        size="large"
        data-testid="ap-submit"
        loading={run.generating}
        onClick={() => void submit()}
      >
        {run.generating ? '生成中...' : '提交绘图（' + (drawCost.total || '?') + ' 翎币）'}
      </Button>
    </Space>
  );

  const previewPanel = (
    <Space direction="vertical" style={{ width: '100%' }}>
      {promptColumn}
      <Card size="small" data-testid="ap-preview">
        {run.generating && <Badge status="processing" text="生成中..." />}
        {run.error && (
          <div style={{ color: '#ff4d4f' }} data-testid="ap-error">
            {run.error}
          </div>
        )}
        {results.length > 0 ? (
          <div style={{ textAlign: 'center' }}>
            <img
              src={current}
              alt=""
              data-testid="ap-result"
              onClick={() => setFull(current)}
              style={{ maxWidth: '100%', maxHeight: 420, cursor: 'zoom-in' }}
            />
            <div>
              <Button size="small" disabled={shown <= 0} onClick={() => setShown(shown - 1)}>
                ‹
              </Button>
              <span data-testid="ap-position" style={{ margin: '0 8px' }}>
                {Math.min(shown, results.length - 1) + 1 + ' / ' + results.length}
              </span>
              <Button size="small" disabled={shown >= results.length - 1} onClick={() => setShown(shown + 1)}>
                ›
              </Button>
            </div>
          </div>
        ) : previewImage ? (
          <div style={{ textAlign: 'center' }}>
            <div>修改图片预览</div>
            <img src={previewImage} alt="" style={{ maxWidth: '100%', maxHeight: 420 }} />
          </div>
        ) : (
          <div style={{ color: '#999', textAlign: 'center', padding: 24 }}>生成结果将显示在这里</div>
        )}
      </Card>
      <Card size="small" title="后期处理">
        <DrawingPostProcess
          imageUrl={results[0]}
          projectRootPath={root}
          saveType="work"
          onImageChange={(url, saved) => {
            if (saved && !results.includes(url)) {
              setRunState({ results: [...useAllPowerRun.getState().results, url] });
              setGalleryTab({ tab: 'works', category: '其它' });
              setGalleryKey((k) => k + 1);
            }
          }}
        />
      </Card>
    </Space>
  );

  return (
    <>
      {!root ? (
        <Alert
          type="error"
          showIcon
          message="当前未选店铺：图片将无法保存到本地图库"
          description="在 Projects 页选/创建店铺并点击「进入店铺」按钮后，刷新本页即可生效。"
          action={<Button onClick={() => navigate('/projects')}>前往 Projects 选店铺</Button>}
          style={{ marginBottom: 8 }}
        />
      ) : (
        !bannerClosed && (
          <Alert
            type="success"
            closable
            onClose={() => setBannerClosed(true)}
            message={'当前店铺：' + shop?.name + '（' + root + '）'}
            style={{ marginBottom: 8 }}
          />
        )
      )}
      <EcommerceLayout
        title="全能绘图"
        titleExtra={<RefreshIcon tip="刷新页面（F5）" onRefresh={refresh} />}
        description="多模型支持 · 视图开关 · 智能润饰 · 商业分析"
        featureTag="all-power-drawing"
        hideMaterialsSection
        operationPanel={operationPanel}
        previewPanel={previewPanel}
        onWorkClick={(w) => w.thumbnail && setRunState({ results: [w.thumbnail] })}
        onWorkSetReference={(w) => w.thumbnail && addAssetUrls([w.thumbnail], '已添加为参考图')}
        galleryPanel={
          root ? (
            <PageGallery
              reloadKey={galleryKey}
              rootPath={root}
              activeTab={galleryTab.tab}
              defaultCategory={galleryTab.category}
              currentFunctionDir={GALLERY_DIR}
              onSendToReference={(url) => addAssetUrls([url], '已添加到参考图')}
              onEditImage={(url) => {
                addAssetUrls([url], '已添加为参考图');
                setPreviewImage(url);
              }}
            />
          ) : undefined
        }
      />
      <Modal open={!!full} footer={null} width="90%" onCancel={() => setFull(null)}>
        {full && <img src={full} alt="" style={{ width: '100%' }} />}
      </Modal>
      <Modal
        open={run.pendingAuth.length > 0}
        title="需要授权保存目录"
        okText="授权目录并保存"
        cancelText="暂不保存"
        onOk={() => void authorise()}
        onCancel={() => setRunState({ pendingAuth: [] })}
      >
        <p>图片已生成，但未选择店铺目录，尚未自动保存到图库。</p>
        <p>点击「授权目录并保存」后选择你的店铺目录，该图片会自动保存到功能图库，无需重新生成。</p>
      </Modal>
    </>
  );
}
