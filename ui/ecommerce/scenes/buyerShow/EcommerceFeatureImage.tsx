// The buyer-show page "买家秀": up to four product images and four optional references, an optional product
// analysis, eleven choices of buyer, shot and platform, and 1 to 6 photographs that look like real
// customers' shots, each submitted as its own drawing task in turn and saved as it arrives.
import { useEffect, useMemo, useRef, useState, type MouseEvent, type ReactNode } from 'react';
import { Button, Input, Select, Space, Spin, Tag } from 'antd';
import { CheckCircleFilled } from '@ant-design/icons';
import { resolveModelId, useCostEstimate } from '@core/catalogue/costEstimator';
import { getModelOptions, getModelsByCapability, isOneKOnlyModel } from '@core/catalogue/models-config';
import { sessionStore } from '@core/session/storage';
import { useStore } from '@core/session/store';
import { normalizeToPersistableUrl } from '@core/shop/stagingImageStore';
import { looksLikeStructuredAnalysis, pageReset, usePageMemory } from '@core/shop/usePageMemory';
import type { RunningTask } from '@core/tasks/runningTask';
import { findLedgerTask, saveTaskOnce, savedPathsOf } from '@core/tasks/taskLedger';
import { downloadImageWithDisplayUrl, resolveProjectFileLocation, saveImage } from '@media/fileSystem';
import { saveUrlToMaterial, saveUrlToWork } from '@media/fileSaver';
import type { PointerMenuState } from '@media/gallery/PointerMenu';
import { useTaskResultDisplay } from '@media/useTaskResultDisplay';
import { useImageAnalyze } from '@kit/analysis';
import {
  DEFAULT_PRODUCT_FIDELITY,
  ModelSelect,
  ProductFidelityPanel,
  useModelSizeOptions,
  type ProductFidelityOptions,
} from '@kit/controls';
import { resolveModelSizeWithFallback, submitDrawing, type DrawingAsset } from '@kit/drawing';
import { uploadReferenceImage } from '@kit/intake';
import { EcommerceLayout } from '@kit/layout';
import { REMOVED_TEXT, UNSAVED_TEXT, createSaveOnce, resultImageOf, useTaskListSync } from '@kit/taskList';
import { ToolGallery } from '@kit/tools/ToolGallery';
import { ImageGrid, onlyImages } from '@kit/controls/ImageGrid';
import { pointerAt, resultMenuEntries, resultRecord, savedResultUrl } from '@kit/taskList/resultMenu';
import {
  BUYER_SHOW_ANALYSIS_SYSTEM_PROMPT,
  CHOICE_TABLES,
  DEFAULT_CHOICES,
  DEFAULT_EXTRA_PROMPT,
  DEFAULT_IMAGE_COUNT,
  IMAGE_COUNTS,
  MAX_IMAGE_COUNT,
  buildBuyerShowAnalysisRequest,
  buildBuyerShowPrompt,
  buyerShowNegativePrompt,
  formatBuyerShowAnalysis,
  type BuyerShowChoices,
} from './buyerShowPrompts';
import {
  BUYER_SHOW_FOLDER,
  BUYER_SHOW_PAGE_KEY,
  BUYER_SHOW_ROUTE,
  BUYER_SHOW_TASK_TYPE,
  BUYER_SHOW_TASKS_KEY,
  MAX_PRODUCT_IMAGES,
  MAX_REFERENCE_IMAGES,
  PRODUCTS_KEY,
  REFERENCES_KEY,
  buyerShowMetadata,
  buyerTaskId,
  buyerTaskTitle,
  galleryEntryId,
  useBuyerShowStore,
  type BuyerShowTask,
} from './buyerShowTasks';
import { BUYER_SHOW_GUIDE } from './buyerShowGuide';
import { pageMessage } from '@kit/taskList/pageMessage';
import { ResultDialogs, TitleButtons, type PromptEdit } from '@kit/taskList/ResultDialogs';

const RATIOS = ['1:1', '3:4', '4:3', '9:16', '16:9', '2:3', '3:2'];
const errorText = (e: unknown) => (e instanceof Error ? e.message : typeof e === 'string' ? e : '');
const readList = (key: string) => {
  const v = sessionStore.getJson(key);
  return Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : [];
};
const saveOnce = createSaveOnce();

function ChoiceSelect(props: {
  label: string;
  choice: keyof BuyerShowChoices;
  value: string;
  onChange: (v: string) => void;
}) {
  return (
    <label style={{ display: 'block', fontSize: 12, marginBottom: 6 }}>
      {props.label}
      <Select
        data-testid={'choice-' + props.choice}
        size="small"
        style={{ width: '100%' }}
        value={props.value}
        onChange={props.onChange}
        options={CHOICE_TABLES[props.choice].map((r) => ({ value: r.key, label: r.label }))}
      />
    </label>
  );
}

const Column = ({ title, children }: { title: string; children: ReactNode }) => (
  <div style={{ flex: 1, minWidth: 0 }}>
    <div style={{ fontWeight: 600, marginBottom: 4 }}>{title}</div>
    {children}
  </div>
);

export default function EcommerceFeatureImage() {
  const message = pageMessage;
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  const storeName = useStore((s) => s.currentProject?.name ?? '');
  const catalogueVersion = useStore((s) => s.modelConfigVersion);
  const languageModel = useStore((s) => s.selectedLanguageModel);
  const drawingModel = useStore((s) => s.selectedDrawingModel);
  const setLanguageModel = useStore((s) => s.setSelectedLanguageModel);
  const setDrawingModel = useStore((s) => s.setSelectedDrawingModel);
  const tasks = useBuyerShowStore((s) => s.tasks);
  const analyzer = useImageAnalyze();

  const [productImages, setProductImages] = useState<string[]>(() => readList(PRODUCTS_KEY));
  const [referenceImages, setReferenceImages] = useState<string[]>(() => readList(REFERENCES_KEY));
  const [choices, setChoices] = useState<BuyerShowChoices>({ ...DEFAULT_CHOICES });
  const [aspectRatio, setAspectRatio] = useState('1:1');
  const [chosenSize, setSize] = useState('1K');
  const [generateCount, setGenerateCount] = useState(DEFAULT_IMAGE_COUNT);
  const [extraPrompt, setExtraPrompt] = useState(DEFAULT_EXTRA_PROMPT);
  const [advancedOptions, setAdvancedOptions] = useState<ProductFidelityOptions>({
    ...DEFAULT_PRODUCT_FIDELITY,
  });
  const [analysisText, setAnalysisText] = useState('');
  const [analysisDraft, setAnalysisDraft] = useState('');
  const [submitting, setSubmitting] = useState(false);
  const [editing, setEditing] = useState<PromptEdit<BuyerShowTask> | null>(null);
  const [preview, setPreview] = useState<BuyerShowTask | null>(null);
  const [helpOpen, setHelpOpen] = useState(false);
  const [menu, setMenu] = useState<PointerMenuState | null>(null);
  const [galleryKey, setGalleryKey] = useState(0);
  // A drawing model limited to 1K forces the resolution.
  const size = drawingModel && isOneKOnlyModel(drawingModel) ? '1K' : chosenSize;
  const analysisTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  // The settings come back with the page; the list lives in its store, and whether a batch is running is
  // read from that list, so nothing of it is kept here.
  const choiceField = (k: keyof BuyerShowChoices) =>
    [choices[k], (v: string) => setChoices((c) => ({ ...c, [k]: v }))] as [unknown, (v: any) => void];
  usePageMemory(
    BUYER_SHOW_PAGE_KEY,
    {
      referenceIntent: choiceField('referenceIntent'),
      buyerRole: choiceField('buyerRole'),
      age: choiceField('age'),
      gender: choiceField('gender'),
      region: choiceField('region'),
      scene: choiceField('scene'),
      shooting: choiceField('shooting'),
      shot: choiceField('shot'),
      emotion: choiceField('emotion'),
      platform: choiceField('platform'),
      realism: choiceField('realism'),
      aspectRatio: [aspectRatio, setAspectRatio],
      size: [chosenSize, setSize],
      generateCount: [generateCount, setGenerateCount],
      extraPrompt: [extraPrompt, setExtraPrompt],
      advancedOptions: [advancedOptions, setAdvancedOptions],
      analysisText: [analysisText, (v: string) => (setAnalysisText(v), setAnalysisDraft(v))],
    },
    { clearOnReset: [] },
  );
  useEffect(() => void sessionStore.setJson(PRODUCTS_KEY, productImages), [productImages]);
  useEffect(() => void sessionStore.setJson(REFERENCES_KEY, referenceImages), [referenceImages]);
  useEffect(() => () => void (analysisTimer.current && clearTimeout(analysisTimer.current)), []);

  const languageOptions = useMemo(
    () => getModelsByCapability('image_analysis'),
    [catalogueVersion], // eslint-disable-line react-hooks/exhaustive-deps
  );
  const drawingOptions = useMemo(
    () => getModelOptions('image'),
    [catalogueVersion], // eslint-disable-line react-hooks/exhaustive-deps
  );
  useEffect(() => {
    if (languageOptions.length > 0 && !languageOptions.some((o) => o.value === languageModel))
      setLanguageModel(languageOptions[0].value);
  }, [languageOptions, languageModel, setLanguageModel]);
  useEffect(() => {
    if (drawingOptions.length > 0 && !drawingOptions.some((o) => o.value === drawingModel))
      setDrawingModel(drawingOptions[0].value);
  }, [drawingOptions, drawingModel, setDrawingModel]);
  const sizeOptions = useModelSizeOptions(drawingModel, undefined, 'upper');

  const pixels = useMemo(() => {
    try {
      return resolveModelSizeWithFallback(drawingModel, { ratio: aspectRatio, resolution: size });
    } catch {
      return { width: 1024, height: 1024 };
    }
  }, [drawingModel, aspectRatio, size]);
  const generateCost = useCostEstimate(BUYER_SHOW_TASK_TYPE, {
    drawingModelId: resolveModelId(drawingModel) ?? (drawingModel || undefined),
    count: Math.max(1, generateCount),
    width: pixels.width,
    height: pixels.height,
    resolution: size,
  });
  const analysisCost = useCostEstimate('image_analysis', {
    llmModelIdOverride: languageModel || undefined,
    count: 1,
    width: 1024,
    height: 1024,
  });
  const costLabel = (total: number) => (total > 0 ? total + ' 翎币' : '? 翎币');

  const generating = submitting || tasks.some((t) => t.status === 'queued' || t.status === 'running');

  // ---------- results ----------

  const display = useTaskResultDisplay({
    tasks,
    namespace: 'buyer-show',
    hasResult: (t) => !!t.localPath || !!t.imageUrl,
    getLocalPath: (t) => t.localPath,
    resolveLocalUrl: (path) => savedResultUrl(root, 'gallery', BUYER_SHOW_FOLDER, path),
  });
  const shownUrl = (t: BuyerShowTask) => display.getTaskDisplayUrl(t) || t.imageUrl || '';

  const settingsRef = useRef({
    choices,
    aspectRatio,
    size,
    drawingModel,
    productImages,
    referenceImages,
    advancedOptions,
    root,
    storeName,
  });
  useEffect(() => {
    settingsRef.current = {
      choices,
      aspectRatio,
      size,
      drawingModel,
      productImages,
      referenceImages,
      advancedOptions,
      root,
      storeName,
    };
  });

  /** The metadata of a saved picture, from the settings of now. */
  const metadataOf = (prompt: string) => {
    const s = settingsRef.current;
    return buyerShowMetadata({
      prompt,
      negativePrompt: buyerShowNegativePrompt(s.productImages.length, s.advancedOptions),
      model: s.drawingModel,
      aspectRatio: s.aspectRatio,
      resolution: s.size,
      productCount: s.productImages.length,
      referenceCount: s.referenceImages.length,
      choices: s.choices,
    });
  };

  const onResult = async (task: BuyerShowTask, running: RunningTask) => {
    const store = useBuyerShowStore.getState();
    if (task.status === 'success' && task.localPath) return;
    const url = resultImageOf(running);
    if (!url) {
      store.updateTask(task.id, { status: 'failed', error: '任务成功但未返回图片' });
      return;
    }
    // Saved already (by the runtime while the page was away): shown from its file, nothing fetched.
    const earlier = savedPathsOf(findLedgerTask(running.id))[0];
    let bytes: Uint8Array | undefined;
    if (!earlier && /^https?:\/\//i.test(url)) {
      try {
        const { displayUrl, imageData } = await downloadImageWithDisplayUrl(url);
        URL.revokeObjectURL(displayUrl);
        bytes = imageData;
      } catch (e) {
        console.warn('[买家秀] 结果图预下载失败，已跳过二进制保存:', e);
        message.warning('图片下载失败，已生成但可能无法自动保存');
      }
    }
    const s = settingsRef.current;
    let localPath: string | undefined = earlier;
    if (earlier) {
      // the file is there
    } else if (s.root) {
      try {
        const paths = await saveTaskOnce(running.id, async (save) => [
          await saveImage({
            rootPath: s.root,
            ...(bytes ? { imageData: bytes } : { imageUrl: url }),
            subDir: BUYER_SHOW_FOLDER,
            route: BUYER_SHOW_ROUTE,
            storeName: s.storeName,
            metadata: metadataOf(task.prompt),
            onTarget: save.noteTarget,
          }),
        ]);
        const path = paths?.[0];
        if (!path) throw new Error('保存函数未返回本地路径');
        localPath = path;
        setGalleryKey((k) => k + 1);
      } catch (e) {
        message.warning('已生成，但自动保存失败：' + (errorText(e) || '未知错误'));
      }
    } else {
      message.warning('已生成，但未选择店铺目录，未自动保存到图库');
    }
    useBuyerShowStore.getState().updateTask(task.id, {
      status: 'success',
      imageUrl: url.startsWith('blob:') ? undefined : url,
      localPath,
      savedAt: localPath ? new Date().toISOString() : undefined,
      error: localPath ? undefined : UNSAVED_TEXT,
    });
    // Shown from memory until (or unless) the saved file takes over; registered only now, as the display
    // releases the addresses of entries that are not finished yet.
    if (bytes) display.setBlobUrl(task.id, bytes as BlobPart);
  };

  useTaskListSync({
    tasks,
    idOf: (t) => t.id,
    taskNo: (id) => 'BUYER-' + id,
    taskType: BUYER_SHOW_TASK_TYPE,
    onSuccess: (task, running) => saveOnce(task.id + ':' + String(running.id), () => onResult(task, running)),
    onFail: (task, running) =>
      useBuyerShowStore
        .getState()
        .updateTask(task.id, { status: 'failed', error: running.errorMessage || '生成失败' }),
  });

  // ---------- submission ----------

  const assets = (): DrawingAsset[] => [
    ...productImages.map((url, i) => ({
      id: 'buyer-product-' + i,
      url,
      name: '商品图' + (i + 1),
      type: 'product' as const,
    })),
    ...referenceImages.map((url, i) => ({
      id: 'buyer-ref-' + i,
      url,
      name: '参考图' + (i + 1),
      type: 'style' as const,
    })),
  ];

  /** Submits one entry; the entry is "running" with its task id or "failed" with the reason. */
  const submitOne = async (task: BuyerShowTask, text: string) => {
    const store = useBuyerShowStore.getState();
    store.updateTask(task.id, { status: 'queued', prompt: text, error: undefined, taskId: undefined });
    try {
      const [taskId] = await submitDrawing(
        text,
        {
          modelId: drawingModel,
          sizeValue: { ratio: aspectRatio, resolution: size },
          assets: assets(),
          negativePrompt: buyerShowNegativePrompt(productImages.length, advancedOptions),
          primaryImageMode: 'first_asset',
          taskType: BUYER_SHOW_TASK_TYPE,
          // Saved by the runtime into the page's folder, with its names and metadata, when the page is
          // not there (left, or the window reloaded).
          savePlan: {
            kind: 'gallery',
            page: BUYER_SHOW_ROUTE,
            folder: BUYER_SHOW_FOLDER,
            route: BUYER_SHOW_ROUTE,
            naming: { storeName },
            metadata: metadataOf(text),
          },
        },
        1,
      );
      if (taskId === undefined) {
        store.updateTask(task.id, { status: 'failed', error: '任务提交失败，未返回任务ID' });
        return false;
      }
      useBuyerShowStore.getState().updateTask(task.id, { status: 'running', taskId });
      return true;
    } catch (e) {
      console.warn('[买家秀] 提交/生成失败:', e);
      useBuyerShowStore
        .getState()
        .updateTask(task.id, { status: 'failed', error: errorText(e) || '提交失败' });
      return false;
    }
  };

  const promptFor = (index: number, batchSize: number) =>
    buildBuyerShowPrompt(index, {
      choices,
      productCount: productImages.length,
      referenceCount: referenceImages.length,
      analysisText,
      extraPrompt,
      fidelity: advancedOptions,
      batchSize,
    });

  const generate = async () => {
    if (productImages.length === 0) return void message.warning('请先上传商品图');
    if (!drawingModel) return void message.warning('请先选择绘图模型');
    if (generateCount > MAX_IMAGE_COUNT)
      return void message.warning('单次最多生成 ' + MAX_IMAGE_COUNT + ' 张');
    const now = Date.now();
    const batch: BuyerShowTask[] = Array.from({ length: generateCount }, (_, i) => ({
      id: buyerTaskId(i, now),
      title: buyerTaskTitle(i, generateCount),
      prompt: promptFor(i, generateCount),
      status: 'queued',
    }));
    useBuyerShowStore.getState().setTasks(batch);
    setSubmitting(true);
    let submitted = 0;
    try {
      // One after the other: each submission has gone out before the next one starts.
      for (const task of batch) if (await submitOne(task, task.prompt)) submitted++;
    } finally {
      setSubmitting(false);
    }
    if (submitted === 0) message.error('所有任务均提交失败');
    else message.success('已提交 ' + submitted + ' 个绘图任务，结果到达后自动显示');
  };

  const regenerate = async (task: BuyerShowTask, text?: string) => {
    const ok = await submitOne(task, text ?? task.prompt);
    if (!ok)
      console.warn(
        '[买家秀] 重生成失败:',
        useBuyerShowStore.getState().tasks.find((t) => t.id === task.id)?.error,
      );
  };

  // ---------- analysis ----------

  const analyze = async () => {
    if (productImages.length === 0) return void message.warning('请先上传商品图');
    if (analysisDraft && looksLikeStructuredAnalysis(analysisDraft)) {
      message.info('已忽略非用户提示词或长度超1000字的内容');
    }
    try {
      const result = await analyzer.analyze({
        images: [...productImages, ...referenceImages],
        model: languageModel || undefined,
        prompt: buildBuyerShowAnalysisRequest(productImages.length, referenceImages.length),
        systemPrompt: BUYER_SHOW_ANALYSIS_SYSTEM_PROMPT,
      });
      const text = formatBuyerShowAnalysis(result) || result.raw;
      setAnalysisText(text);
      setAnalysisDraft(text);
      message.success('商品分析完成');
    } catch (e) {
      console.warn('[买家秀] 商品分析失败:', e);
      message.error(errorText(e) || '商品分析失败');
    }
  };

  const commitAnalysis = (text: string) => {
    if (analysisTimer.current) clearTimeout(analysisTimer.current);
    analysisTimer.current = null;
    setAnalysisText(text);
  };

  // ---------- images ----------

  const intake = async (file: File, role: 'product' | 'reference') => {
    const r = await uploadReferenceImage(file, role === 'product' ? 'product' : 'style', {
      prefix: role === 'product' ? 'buyer-show-products' : 'buyer-show-references',
    });
    if (!r.success || !r.image) {
      console.warn('[买家秀] 图片上传失败:', r.error);
      message.error(r.error || '图片上传失败');
      return null;
    }
    const blob = await (await fetch(r.image.url)).blob().catch(() => null);
    return normalizeToPersistableUrl(r.image.url, blob, root, BUYER_SHOW_PAGE_KEY);
  };
  const grid = (role: 'product' | 'reference') => {
    const list = role === 'product' ? productImages : referenceImages;
    const setList = role === 'product' ? setProductImages : setReferenceImages;
    const max = role === 'product' ? MAX_PRODUCT_IMAGES : MAX_REFERENCE_IMAGES;
    return (
      <div data-testid={'buyer-' + role}>
        <ImageGrid
          images={list}
          max={max}
          onTooMany={() => message.warning('最多 ' + max + ' 张')}
          refusal={onlyImages('只能上传图片文件')}
          addText="点击或拖拽上传"
          prepare={(f) => intake(f, role)}
          onChange={setList}
        />
      </div>
    );
  };

  // ---------- cards ----------

  const removeTask = (task: BuyerShowTask) => {
    useBuyerShowStore.getState().removeTask(task.id);
    message.success(REMOVED_TEXT);
  };
  const openMenu = (e: MouseEvent, task: BuyerShowTask) => {
    e.preventDefault();
    const record = resultRecord({
      id: task.id,
      savedPath: task.localPath,
      folder: BUYER_SHOW_FOLDER,
      fallbackName: task.title + '-' + task.id + '.png',
      url: task.imageUrl,
    });
    setMenu({
      ...pointerAt(e),
      items: [
        ...resultMenuEntries({
          record,
          rootPath: root,
          shownUrl: shownUrl(task),
          sendToMaterial: saveUrlToMaterial,
          sendToWork: saveUrlToWork,
          onPreview: () => setPreview(task),
          onEditPrompt: () => setEditing({ task, text: task.prompt }),
          onDelete: () => removeTask(task),
        }),
        { type: 'divider', key: 'buyer-divider' },
        { key: 'buyer-regenerate', label: '重生成', onClick: () => void regenerate(task) },
        {
          key: 'buyer-copy',
          label: '复制提示词',
          onClick: () =>
            void navigator.clipboard?.writeText(task.prompt).then(
              () => message.success('已复制提示词'),
              () => message.success('已复制提示词'),
            ),
        },
      ],
    });
  };

  const reset = () => {
    setProductImages([]);
    setReferenceImages([]);
    sessionStore.remove(PRODUCTS_KEY);
    sessionStore.remove(REFERENCES_KEY);
    setChoices({ ...DEFAULT_CHOICES });
    setAspectRatio('1:1');
    setSize('1K');
    setGenerateCount(DEFAULT_IMAGE_COUNT);
    setExtraPrompt(DEFAULT_EXTRA_PROMPT);
    setAdvancedOptions({ ...DEFAULT_PRODUCT_FIDELITY });
    setAnalysisText('');
    setAnalysisDraft('');
    setEditing(null);
    setPreview(null);
    useBuyerShowStore.getState().clearTasks();
    setGalleryKey((k) => k + 1);
    pageReset({
      pageKeys: [BUYER_SHOW_PAGE_KEY],
      sessionPrefixes: ['buyerShow:'],
      localKeys: [BUYER_SHOW_TASKS_KEY],
    });
  };

  const set = (k: keyof BuyerShowChoices) => (v: string) => setChoices((c) => ({ ...c, [k]: v }));

  const operation = (
    <div data-testid="buyer-operation">
      <div>{'商品图（' + productImages.length + '/' + MAX_PRODUCT_IMAGES + '）'}</div>
      {grid('product')}
      <div style={{ marginTop: 8 }}>
        {'(可选)人物参考图（' + referenceImages.length + '/' + MAX_REFERENCE_IMAGES + '）'}
      </div>
      {grid('reference')}
      <div style={{ marginTop: 12, fontWeight: 600 }}>分析</div>
      <Space.Compact style={{ width: '100%' }}>
        <ModelSelect
          style={{ flex: 1 }}
          options={languageOptions}
          value={languageModel || undefined}
          onChange={(v) => setLanguageModel(v ?? '')}
        />
        <Button loading={analyzer.loading} onClick={() => void analyze()}>
          {'分析商品（' + costLabel(analysisCost.total) + '）'}
        </Button>
      </Space.Compact>
      <Input.TextArea
        data-testid="buyer-analysis"
        rows={5}
        style={{ marginTop: 6 }}
        value={analysisDraft}
        placeholder="点击分析商品后自动填入，也可手动输入自然语言分析结果"
        onChange={(e) => {
          const text = e.target.value;
          setAnalysisDraft(text);
          if (analysisTimer.current) clearTimeout(analysisTimer.current);
          analysisTimer.current = setTimeout(() => commitAnalysis(text), 500);
        }}
        onBlur={(e) => commitAnalysis(e.target.value)}
      />
      <div style={{ display: 'flex', gap: 12, marginTop: 12 }}>
        <Column title="买家">
          <ChoiceSelect
            label="身份"
            choice="buyerRole"
            value={choices.buyerRole}
            onChange={set('buyerRole')}
          />
          <ChoiceSelect label="年龄" choice="age" value={choices.age} onChange={set('age')} />
          <ChoiceSelect label="性别" choice="gender" value={choices.gender} onChange={set('gender')} />
          <ChoiceSelect label="地区" choice="region" value={choices.region} onChange={set('region')} />
        </Column>
        <Column title="拍摄">
          <ChoiceSelect label="场景" choice="scene" value={choices.scene} onChange={set('scene')} />
          <ChoiceSelect label="方式" choice="shooting" value={choices.shooting} onChange={set('shooting')} />
          <ChoiceSelect label="镜头" choice="shot" value={choices.shot} onChange={set('shot')} />
          <ChoiceSelect label="情绪" choice="emotion" value={choices.emotion} onChange={set('emotion')} />
        </Column>
      </div>
      <div style={{ display: 'flex', gap: 12 }}>
        <Column title="平台">
          <ChoiceSelect label="平台" choice="platform" value={choices.platform} onChange={set('platform')} />
          <ChoiceSelect label="真实" choice="realism" value={choices.realism} onChange={set('realism')} />
        </Column>
        <Column title="参考">
          <ChoiceSelect
            label="用途"
            choice="referenceIntent"
            value={choices.referenceIntent}
            onChange={set('referenceIntent')}
          />
          <label style={{ display: 'block', fontSize: 12 }}>
            数量
            <Select
              data-testid="buyer-count"
              size="small"
              style={{ width: '100%' }}
              value={generateCount}
              onChange={setGenerateCount}
              options={IMAGE_COUNTS.map((n) => ({ value: n, label: n + '张' }))}
            />
          </label>
        </Column>
      </div>
      <div style={{ marginTop: 8 }}>补充要求</div>
      <Input.TextArea rows={3} value={extraPrompt} onChange={(e) => setExtraPrompt(e.target.value)} />
      <Space wrap style={{ marginTop: 8 }}>
        <ModelSelect
          style={{ width: 200 }}
          options={drawingOptions}
          value={drawingModel || undefined}
          onChange={(v) => setDrawingModel(v ?? '')}
        />
        <Select
          style={{ width: 90 }}
          value={aspectRatio}
          onChange={setAspectRatio}
          options={RATIOS.map((r) => ({ value: r, label: r }))}
        />
        <Select
          style={{ width: 90 }}
          value={size}
          onChange={setSize}
          options={sizeOptions.resolutionOptions}
        />
        <Button type="primary" loading={generating} disabled={submitting} onClick={() => void generate()}>
          {'生成买家秀（' + costLabel(generateCost.total) + '）'}
        </Button>
      </Space>
      <div style={{ marginTop: 8 }}>
        <ProductFidelityPanel value={advancedOptions} onChange={setAdvancedOptions} />
      </div>
    </div>
  );

  const results = (
    <div data-testid="buyer-results">
      <div style={{ fontWeight: 600, marginBottom: 8 }}>生成结果</div>
      {tasks.length === 0 ? (
        <div style={{ color: '#999' }}>上传商品图后点击生成，结果会逐张显示在这里</div>
      ) : (
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(2, 1fr)', gap: 10 }}>
          {tasks.map((task) => {
            const url = shownUrl(task);
            const open = () => url && setPreview(task);
            return (
              <div
                key={task.id}
                data-testid="buyer-card"
                data-status={task.status}
                onClick={open}
                onDoubleClick={open}
                onContextMenu={(e) => openMenu(e, task)}
                style={{ border: '1px solid #eee', borderRadius: 8, padding: 6 }}
              >
                <div
                  style={{
                    aspectRatio: '1 / 1',
                    background: '#f5f5f5',
                    display: 'flex',
                    alignItems: 'center',
                    justifyContent: 'center',
                    overflow: 'hidden',
                  }}
                >
                  {task.status === 'success' && url ? (
                    <img src={url} alt="" style={{ width: '100%', height: '100%', objectFit: 'cover' }} />
                  ) : task.status === 'failed' ? (
                    <span style={{ color: '#ff4d4f' }}>生成失败</span>
                  ) : task.status === 'success' ? null : (
                    <Spin tip={task.status === 'queued' ? '排队中' : '生成中'}>
                      <div style={{ padding: 30 }}>{task.status === 'queued' ? '排队中' : '生成中'}</div>
                    </Spin>
                  )}
                </div>
                <div style={{ fontSize: 12, marginTop: 4 }}>
                  {task.title}
                  {task.status === 'success' && (
                    <CheckCircleFilled style={{ color: '#52c41a', marginLeft: 4 }} />
                  )}
                  {task.status === 'success' && !task.localPath && (
                    <Tag style={{ marginLeft: 4 }}>未保存</Tag>
                  )}
                </div>
                {task.error && <div style={{ fontSize: 12, color: '#999' }}>{task.error}</div>}
              </div>
            );
          })}
        </div>
      )}
    </div>
  );

  return (
    <>
      <EcommerceLayout
        title="买家秀"
        titleExtra={
          <TitleButtons refreshTip="刷新页面（F5）" onRefresh={reset} onHelp={() => setHelpOpen(true)} />
        }
        hideMaterialsSection
        operationPanel={operation}
        previewPanel={results}
        galleryPanel={
          <ToolGallery
            key={galleryKey}
            folder={BUYER_SHOW_FOLDER}
            onSendToReference={(url) => {
              if (productImages.length >= MAX_PRODUCT_IMAGES) {
                return void message.warning('商品图已满（最多 ' + MAX_PRODUCT_IMAGES + ' 张），未添加');
              }
              void normalizeToPersistableUrl(url, null, root, BUYER_SHOW_PAGE_KEY).then((u) =>
                setProductImages((l) => (l.length >= MAX_PRODUCT_IMAGES ? l : [...l, u])),
              );
              message.success('已添加到商品图');
            }}
            onSendToBrandRef={(url) => {
              if (referenceImages.length >= MAX_REFERENCE_IMAGES) {
                return void message.warning('参考图已满（最多 ' + MAX_REFERENCE_IMAGES + ' 张），未添加');
              }
              void normalizeToPersistableUrl(url, null, root, BUYER_SHOW_PAGE_KEY).then((u) =>
                setReferenceImages((l) => (l.length >= MAX_REFERENCE_IMAGES ? l : [...l, u])),
              );
              message.success('已添加到参考图');
            }}
            onEditImage={(url, path) => {
              const localPath =
                path && path !== url
                  ? resolveProjectFileLocation(root, { originalFilePath: path })
                  : undefined;
              useBuyerShowStore.getState().setTasks((l) => [
                ...l,
                {
                  id: galleryEntryId(),
                  title: '图库导入',
                  prompt: '',
                  status: 'success',
                  imageUrl: url,
                  localPath,
                },
              ]);
              message.success('已添加到生成结果区');
            }}
          />
        }
      />
      <ResultDialogs
        menu={menu}
        onMenuClose={() => setMenu(null)}
        preview={preview && { title: preview.title || '查看大图', url: shownUrl(preview) }}
        onPreviewClose={() => setPreview(null)}
        editing={editing}
        editTitle={editing?.task.title ?? ''}
        setEditing={setEditing}
        onRegenerate={(task, text) => void regenerate(task, text)}
        helpOpen={helpOpen}
        helpWidth={620}
        helpText={BUYER_SHOW_GUIDE}
        onHelpClose={() => setHelpOpen(false)}
      />
    </>
  );
}
