// "模特系统": generates original e-commerce model persons, one to four per chosen age group (at most twelve
// per press). Each card fills as its task finishes, and each result is saved into 功能图/模特系统 with the
// person's options in its metadata. Up to three reference images steer the look; in the mode "形象保持" the
// first one stays the same person.
import { useCallback, useEffect, useMemo, useRef, useState, type DragEvent, type MouseEvent } from 'react';
import { App as AntApp, Button, Input, Modal, Select, Spin, Tag, Tooltip } from 'antd';
import { LoadingOutlined, PlusOutlined, QuestionCircleOutlined, ReloadOutlined } from '@ant-design/icons';
import { useCostEstimate } from '@core/catalogue/costEstimator';
import { getModelOptions, isOneKOnlyModel, modelNameOf } from '@core/catalogue/models-config';
import { isDesktopShell } from '@core/host';
import { sessionStore } from '@core/session/storage';
import { useStore } from '@core/session/store';
import { normalizeToPersistableUrl } from '@core/shop/stagingImageStore';
import { pageReset, usePageMemory } from '@core/shop/usePageMemory';
import { getDisplayUrl, getLocalFileUrl, resolveProjectFileLocation } from '@media/fileSystem';
import { saveUrlToMaterial, saveUrlToWork } from '@media/fileSaver';
import { buildGalleryContextMenu } from '@media/gallery/galleryContextMenu';
import { PointerMenu, type PointerMenuState } from '@media/gallery/PointerMenu';
import type { GalleryItem } from '@media/fileSystem/listImages';
import { useTaskResultDisplay } from '@media/useTaskResultDisplay';
import { ModelSelect, useModelSizeOptions } from '@kit/controls';
import { resolveModelSizeWithFallback } from '@kit/drawing';
import { uploadReferenceImage } from '@kit/intake';
import { EcommerceLayout } from '@kit/layout';
import { modelLibraryStyles as s } from '@kit/styles/modelLibraryStyles';
import { GuideDialog } from '@kit/tools/GuideText';
import { ToolGallery } from '@kit/tools/ToolGallery';
import { OPTION_TABLES, type OptionField } from './modelOptions';
import {
  ALL_AGES,
  DEFAULT_FORM,
  GALLERY_DIR,
  MAX_REFERENCES,
  MODEL_PERSON_LIMIT,
  PAGE_KEY,
  REFERENCES_KEY,
  RECOMMENDED_FIELDS,
  applyRecommendation,
  generationBlocker,
  recommendModelDefaults,
  tableOf,
  totalOf,
  type ModelPersonForm,
  type ModelPersonTask,
} from './modelPerson';
import { TAG, generateModelPersons, submitModelEntry, useModelTaskBinding } from './modelGeneration';
import { updateModelTask, useModelSystemStore } from './modelSystemStore';
import { labelledResultName } from '@core/shop/fileNames';
import { HiddenFileInput } from '@kit/controls/HiddenFileInput';

const GUIDE = [
  '# 模特系统 操作指南',
  '',
  '## 功能概述',
  '用于生成原创电商商业模特，不复刻真人身份，可按年龄段一次生成多张候选模特。',
  '',
  '## 推荐流程',
  '- 先选择性别、年龄段、地区、肤色、身材等基础参数',
  '- 年龄段支持多选，每个年龄段可生成 1-4 张',
  '- 上传参考图时，只提取气质、风格、发型、拍摄语言，不复刻具体身份',
  '- 选择景别、角度、电商风格后点击生成',
  '- 单张完成后会立即显示，并自动保存到当前功能图库',
  '',
  '## 注意事项',
  '- 单次最多 12 张，避免任务过多造成排队过长',
  '- 低龄模特会自动加入儿童安全和年龄适配约束',
  '- 预算使用全局任务类型 model_library 计算，实际扣费以后端任务类型配置为准',
].join('\n');

type FormField = Exclude<keyof ModelPersonForm, never>;
const FORM_FIELDS = Object.keys(DEFAULT_FORM) as FormField[];
const RECOMMENDED = new Set<string>(RECOMMENDED_FIELDS);

const freshForm = (): ModelPersonForm => structuredClone({ ...DEFAULT_FORM }) as ModelPersonForm;

function readReferences(): string[] {
  const v = sessionStore.getJson(REFERENCES_KEY);
  return Array.isArray(v) ? v.filter((u): u is string => typeof u === 'string' && u !== '').slice(0, 3) : [];
}

const random4 = () => Math.random().toString(36).slice(2, 6).padEnd(4, '0');
const lastSegment = (path: string) => path.replace(/\\/g, '/').split('/').pop() ?? '';

/** The card's aspect ratio: "w:h" as w / h, anything else square. */
function aspectOf(ratio: string): string {
  const m = /^(\d+(?:\.\d+)?):(\d+(?:\.\d+)?)$/.exec(ratio);
  return m && Number(m[1]) > 0 && Number(m[2]) > 0 ? `${m[1]} / ${m[2]}` : '1 / 1';
}

interface PromptDialog {
  entry: ModelPersonTask;
  text: string;
}

export default function ModelLibrary() {
  const { message } = AntApp.useApp();
  const shop = useStore((st) => st.currentProject);
  const root = shop?.rootPath ?? '';
  const selectedModel = useStore((st) => st.selectedDrawingModel);
  const setSelectedModel = useStore((st) => st.setSelectedDrawingModel);
  const modelConfigs = useStore((st) => st.modelConfigs);
  const catalogueVersion = useStore((st) => st.modelConfigVersion);
  const tasks = useModelSystemStore((st) => st.tasks);

  const [form, setForm] = useState<ModelPersonForm>(freshForm);
  const [references, setReferences] = useState<string[]>(readReferences);
  const [busy, setBusy] = useState(false);
  const [helpOpen, setHelpOpen] = useState(false);
  const [preview, setPreview] = useState<string | null>(null);
  const [large, setLarge] = useState<{ url: string; title: string } | null>(null);
  const [promptDialog, setPromptDialog] = useState<PromptDialog | null>(null);
  const [menu, setMenu] = useState<PointerMenuState | null>(null);
  const [galleryKey, setGalleryKey] = useState(0);
  const [dragFrom, setDragFrom] = useState<number | null>(null);
  const addInput = useRef<HTMLInputElement>(null);
  const replaceInput = useRef<HTMLInputElement>(null);
  const replaceAt = useRef<number | null>(null);

  // One setter per field, for page memory and the controls.
  const setters = useMemo(
    () =>
      Object.fromEntries(
        FORM_FIELDS.map((name) => [name, (value: unknown) => setForm((f) => ({ ...f, [name]: value }))]),
      ) as Record<FormField, (value: unknown) => void>,
    [],
  );
  usePageMemory(
    PAGE_KEY,
    Object.fromEntries(FORM_FIELDS.map((name) => [name, [form[name], setters[name]]])) as Record<
      string,
      [unknown, (value: unknown) => void]
    >,
  );

  useEffect(() => {
    try {
      if (references.length > 0) sessionStore.setJson(REFERENCES_KEY, references);
      else sessionStore.remove(REFERENCES_KEY);
    } catch {
      // storage failures of the reference key are ignored
    }
  }, [references]);

  // Model and size.
  const options = useMemo(
    () => getModelOptions('image'),
    // the catalogue's version says when the options change
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [catalogueVersion],
  );
  useEffect(() => {
    if (options.length === 0) return;
    if (!selectedModel || !options.some((o) => o.value === selectedModel)) setSelectedModel(options[0].value);
  }, [options, selectedModel, setSelectedModel]);
  const model = selectedModel || options[0]?.value || '';
  useEffect(() => {
    if (model && isOneKOnlyModel(model) && form.size !== '1K') setters.size('1K');
  }, [model, form.size, setters]);
  const sizeOptions = useModelSizeOptions(model, undefined, 'upper');
  const total = totalOf(form);
  const drawingModelId = modelConfigs.find(
    (r) => (modelNameOf(r) !== '' && modelNameOf(r) === model) || String(r.id) === model,
  )?.id;
  const pixels = useMemo(() => {
    try {
      return resolveModelSizeWithFallback(model, { ratio: form.aspectRatio, resolution: form.size });
    } catch {
      return { width: 1024, height: 1024 };
    }
  }, [model, form.aspectRatio, form.size]);
  const estimate = useCostEstimate('model_library', {
    drawingModelId,
    count: Math.max(1, total),
    width: pixels.width,
    height: pixels.height,
    resolution: form.size,
  });

  // What submissions and completions read: the form, model and references as they are now.
  const live = useRef({ form, model, references });
  useEffect(() => {
    live.current = { form, model, references };
  });
  const context = useCallback(() => live.current, []);

  // Display addresses of finished entries.
  const display = useTaskResultDisplay<ModelPersonTask & { [k: string]: unknown }>({
    tasks: tasks as Array<ModelPersonTask & { [k: string]: unknown }>,
    getLocalPath: (t) => t.localPath,
    resolveLocalUrl: async (path) =>
      isDesktopShell()
        ? getLocalFileUrl(path)
        : (await getDisplayUrl({
            rootPath: root,
            tab: 'gallery',
            category: GALLERY_DIR,
            fileName: lastSegment(path),
          })) || '',
    hasResult: (t) => !!(t.imageUrl || t.localPath),
    namespace: 'model-system',
  });
  const displayOf = (t: ModelPersonTask) => {
    const url = display.getTaskDisplayUrl(t as ModelPersonTask & { [k: string]: unknown });
    if (url) return url;
    return t.status === 'success' && t.imageUrl && !t.imageUrl.startsWith('blob:') && !t.localPath
      ? t.imageUrl
      : '';
  };
  const hooks = useMemo(
    () => ({
      cacheDisplay: (id: string, url: string) => display.cacheBlob(id, url),
      onSaved: () => setGalleryKey((k) => k + 1),
    }),
    [display],
  );
  useModelTaskBinding(context, hooks);

  // Form changes.
  const setByHand = (name: FormField, value: unknown) =>
    setForm((f) => ({
      ...f,
      [name]: value,
      ...(RECOMMENDED.has(name)
        ? { recommendationTouched: { ...f.recommendationTouched, [name]: true } }
        : {}),
    }));
  const chooseGender = (gender: string) =>
    setForm((f) => applyRecommendation({ ...f, gender }, recommendModelDefaults(gender, f.market)));
  const chooseMarket = (market: string) =>
    setForm((f) => applyRecommendation({ ...f, market }, recommendModelDefaults(f.gender, market)));
  const resetRecommendation = () => {
    setForm((f) => ({ ...f, ...recommendModelDefaults(f.gender, f.market), recommendationTouched: {} }));
    message.success('已重置推荐参数');
  };
  const toggleAge = (key: string) =>
    setForm((f) => ({
      ...f,
      selectedAges: f.selectedAges.includes(key)
        ? f.selectedAges.filter((k) => k !== key)
        : [...f.selectedAges, key],
    }));

  // References.
  const takeFile = async (file: File | undefined, at: number | null) => {
    if (!file) return;
    if (!file.type.startsWith('image/')) return void message.error('只能上传图片文件');
    try {
      const up = await uploadReferenceImage(file, 'style', { prefix: 'model-system-references' });
      if (!up.success || !up.image?.url) return void message.error(up.error || '参考图上传失败');
      const url = await normalizeToPersistableUrl(up.image.url, file, root, PAGE_KEY);
      if (at !== null) {
        setReferences((list) => list.map((u, i) => (i === at ? url : u)));
        return;
      }
      if (live.current.references.length >= MAX_REFERENCES) return void message.warning('最多 3 张参考图');
      setReferences((list) => [...list, url].slice(0, MAX_REFERENCES));
    } catch (e) {
      console.error(TAG + ' 参考图上传失败:', e);
      message.error('参考图上传失败');
    }
  };
  const sendToReference = (url: string) => {
    if (live.current.references.length >= MAX_REFERENCES) return void message.warning('最多 3 张参考图');
    setReferences((list) => [...list, url].slice(0, MAX_REFERENCES));
    message.success('已添加到参考图');
  };
  const importFromGallery = (url: string, path?: string) => {
    const id = 'edit-' + Date.now() + '-' + random4();
    const entry: ModelPersonTask = {
      id,
      ageKey: 'imported',
      ageLabel: '图库导入',
      prompt: '',
      status: 'success',
      imageUrl: url,
      ...(path && root ? { localPath: resolveProjectFileLocation(root, { originalFilePath: path }) } : {}),
    };
    useModelSystemStore.getState().setModelSystemTasks((list) => [...list, entry]);
    display.cacheBlob(id, url);
    message.success('已添加到生成结果区');
  };
  const moveReference = (from: number, to: number) =>
    setReferences((list) => {
      if (from === to || from < 0 || to < 0 || from >= list.length || to >= list.length) return list;
      const next = [...list];
      const [moved] = next.splice(from, 1);
      next.splice(to, 0, moved);
      return next;
    });

  // Generation.
  const generate = async () => {
    const blocker = generationBlocker(form, model || undefined, references.length);
    if (blocker) return void message.warning(blocker);
    setBusy(true);
    try {
      const entries = await generateModelPersons(live.current);
      if (entries) message.success('已提交 ' + entries.length + ' 个任务，结果生成后自动显示');
    } finally {
      setBusy(false);
    }
  };
  const confirmPrompt = async () => {
    if (!promptDialog) return;
    const text = promptDialog.text.trim();
    if (text === '') return void message.warning('提示词不能为空');
    const { entry } = promptDialog;
    updateModelTask(entry.id, { prompt: text });
    setPromptDialog(null);
    setBusy(true);
    try {
      await submitModelEntry({ id: entry.id, prompt: text }, live.current);
    } finally {
      setBusy(false);
    }
  };

  const reset = () => {
    setForm(freshForm());
    setReferences([]);
    sessionStore.remove(REFERENCES_KEY);
    useModelSystemStore.getState().setModelSystemTasks([]);
    setBusy(false);
    setHelpOpen(false);
    setPreview(null);
    setLarge(null);
    setPromptDialog(null);
    setMenu(null);
    setGalleryKey((k) => k + 1);
    pageReset({ pageKeys: [PAGE_KEY] });
  };

  // The card's context menu: preview, materials, works, edit prompt and delete (the rest stays disabled).
  const openMenu = (e: MouseEvent, entry: ModelPersonTask) => {
    e.preventDefault();
    const url = entry.imageUrl && !entry.imageUrl.startsWith('blob:') ? entry.imageUrl : '';
    const name = entry.localPath
      ? lastSegment(entry.localPath)
      : labelledResultName(entry.ageLabel || 'model', entry.id);
    const item: GalleryItem = {
      id: entry.id,
      path: entry.localPath || 'gallery/' + GALLERY_DIR + '/' + name,
      name,
      url,
      category: GALLERY_DIR,
      tab: 'gallery',
      originalFilePath: entry.localPath || url,
    };
    const send = async (kind: 'material' | 'work', category: string) => {
      const shown = displayOf(entry);
      if (!root || !shown) return void message.warning('图片或店铺目录为空，无法发送');
      try {
        if (kind === 'material') {
          await saveUrlToMaterial(root, shown, category);
          message.success('已发送到素材库 - ' + category);
        } else {
          await saveUrlToWork(root, shown, category);
          message.success('已发送到作品库 - ' + category);
        }
      } catch (err) {
        console.error(kind === 'material' ? TAG + ' 发送素材库失败:' : TAG + ' 发送作品库失败:', err);
        message.error(kind === 'material' ? '发送素材库失败' : '发送作品库失败');
      }
    };
    const items = buildGalleryContextMenu(item, {
      rootPath: root || undefined,
      onPreview: () => {
        const shown = displayOf(entry);
        if (shown) setLarge({ url: shown, title: entry.ageLabel || '查看大图' });
      },
      onSendToMaterial: (_r, target) => void send('material', target),
      onSendToWork: (_r, target) => void send('work', target),
      onEditPrompt: () => setPromptDialog({ entry, text: entry.prompt }),
      onDelete: () => {
        useModelSystemStore.getState().setModelSystemTasks((list) => list.filter((t) => t.id !== entry.id));
        message.success('已从显示区移除');
      },
    });
    setMenu({ x: e.clientX, y: e.clientY, items });
  };

  const select = (field: OptionField & FormField, onChange?: (v: string) => void) => (
    <div className={s.rowCompact}>
      <span className={s.label}>{OPTION_TABLES[field].label}</span>
      <Select
        className={s.flexSelect}
        data-testid={'model-' + field}
        size="small"
        value={form[field] as string}
        onChange={(v: string) => (onChange ? onChange(v) : setByHand(field, v))}
        options={tableOf(field).map((o) => ({ value: o.key, label: o.label }))}
      />
    </div>
  );
  const multi = (field: 'faceFeatures' | 'temperaments' | 'identities', placeholder: string) => (
    <Select
      mode="multiple"
      className={s.fullSelect}
      data-testid={'model-' + field}
      size="small"
      placeholder={placeholder}
      value={form[field]}
      onChange={(v: string[]) => setByHand(field, v)}
      options={tableOf(field).map((o) => ({ value: o.key, label: o.label }))}
    />
  );

  const slots = Array.from({ length: MAX_REFERENCES }, (_, i) => {
    if (i < references.length) {
      const url = references[i];
      return (
        <div
          key={'ref-' + i}
          data-testid="model-reference"
          className={s.referenceThumb}
          draggable
          style={{ opacity: dragFrom === i ? 0.5 : 1 }}
          onDragStart={() => setDragFrom(i)}
          onDragEnd={() => setDragFrom(null)}
          onDragOver={(e) => e.preventDefault()}
          onDrop={(e) => {
            e.preventDefault();
            if (dragFrom !== null) moveReference(dragFrom, i);
            setDragFrom(null);
          }}
        >
          <img className={s.referenceImage} src={url} alt={'参考图' + (i + 1)} />
          <button type="button" className={s.previewBtn} onClick={() => setPreview(url)}>
            预览
          </button>
          <button
            type="button"
            className={s.replaceBtn}
            onClick={() => {
              replaceAt.current = i;
              replaceInput.current?.click();
            }}
          >
            替换
          </button>
          <button
            type="button"
            className={s.removeBtn}
            aria-label="删除参考图"
            onClick={() => setReferences((list) => list.filter((_, j) => j !== i))}
          >
            ×
          </button>
        </div>
      );
    }
    const addHere = references.length === 0 ? i === 1 : i === references.length;
    if (addHere)
      return (
        <div
          key="add"
          role="button"
          data-testid="model-reference-add"
          className={s.referenceAdd}
          onClick={() => addInput.current?.click()}
          onDragOver={(e: DragEvent) => e.preventDefault()}
          onDrop={(e: DragEvent) => {
            e.preventDefault();
            void takeFile(e.dataTransfer.files?.[0], null);
          }}
        >
          <PlusOutlined />
        </div>
      );
    return <div key={'empty-' + i} className={s.referencePlaceholder} />;
  });

  const operation = (
    <div className={s.operationContent} data-testid="model-library-page">
      <div className={s.referenceBlock}>
        <div className={s.sectionTitle}>
          <span>{'人物参考图(可选)（' + references.length + '/3）'}</span>
          <span style={{ fontWeight: 400, fontSize: 12, color: '#8c8c8c' }}>
            {form.referenceMode === 'identity'
              ? '第一张作为主垫图，保持上传模特形象'
              : '提取气质/发型/拍摄语言，不复刻身份'}
          </span>
        </div>
        {select('referenceMode')}
        <div className={s.referenceDropZone}>{slots}</div>
        <HiddenFileInput
          inputRef={addInput}
          testId="model-reference-file"
          onFile={(file) => void takeFile(file, null)}
        />
        <HiddenFileInput inputRef={replaceInput} onFile={(file) => void takeFile(file, replaceAt.current)} />
      </div>
      <div className={s.paramGrid}>
        <div className={s.paramColumn}>
          <div className={s.paramBlock}>
            <div className={s.sectionTitle}>
              <span>基础</span>
              <a onClick={resetRecommendation}>重置</a>
            </div>
            {select('gender', chooseGender)}
            {select('market', chooseMarket)}
          </div>
          <div className={s.paramBlock}>
            <div className={s.sectionTitle}>拍摄</div>
            {select('pose')}
            {select('shot')}
            {select('angle')}
            {select('lens')}
            {select('depth')}
            {select('photographyStyle')}
            {select('lighting')}
            {select('commercialStyle')}
          </div>
        </div>
        <div className={s.paramColumn}>
          <div className={s.paramBlock}>
            <div className={s.sectionTitle}>外貌</div>
            {select('region')}
            {select('skin')}
            {select('body')}
            {select('hairLength')}
            {select('hairStyle')}
          </div>
          <div className={s.paramBlock}>
            <div className={s.sectionTitle}>气质</div>
            {multi('faceFeatures', '面部特征')}
            {multi('temperaments', '气质')}
            {multi('identities', '身份')}
            {select('expression')}
          </div>
        </div>
      </div>
      <div className={s.paramBlock}>
        <div className={s.sectionTitle}>
          <span>年龄段</span>
          <span style={{ display: 'inline-flex', gap: 8, fontWeight: 400 }}>
            <a onClick={() => setters.selectedAges([...ALL_AGES])}>全选</a>
            <a onClick={() => setters.selectedAges([])}>清空</a>
          </span>
        </div>
        <div className={s.ageGrid}>
          {tableOf('selectedAges').map((a) => (
            <div
              key={a.key}
              role="button"
              data-testid={'model-age-' + a.key}
              className={s.toggleTag + (form.selectedAges.includes(a.key) ? ' ' + s.toggleTagActive : '')}
              onClick={() => toggleAge(a.key)}
            >
              {a.label}
            </div>
          ))}
        </div>
        <div className={s.rowCompact}>
          <span className={s.label}>每段</span>
          <Select
            size="small"
            data-testid="model-per-age"
            style={{ width: 90 }}
            value={form.perAgeCount}
            onChange={(v: number) => setters.perAgeCount(v)}
            options={[1, 2, 3, 4].map((n) => ({ value: n, label: n + '张' }))}
          />
          <Tag data-testid="model-total" color={total > MODEL_PERSON_LIMIT ? 'red' : 'blue'}>
            {total + '张'}
          </Tag>
        </div>
      </div>
      <div className={s.promptAndRefs}>
        <Input.TextArea
          className={s.promptInput}
          rows={4}
          placeholder="额外提示词"
          value={form.extraPrompt}
          onChange={(e) => setters.extraPrompt(e.target.value)}
        />
      </div>
      <div className={s.submitBar}>
        <ModelSelect
          className={s.modelSelect}
          data-testid="model-select"
          options={options}
          value={model || undefined}
          onChange={(v) => setSelectedModel(v)}
        />
        {(
          [
            ['model-ratio', 'aspectRatio', sizeOptions.ratioOptions],
            ['model-size', 'size', sizeOptions.resolutionOptions],
          ] as const
        ).map(([testId, field, choices]) => (
          <Select
            key={field}
            className={s.sizeSelect}
            data-testid={testId}
            value={form[field]}
            onChange={(v: string) => setters[field](v)}
            options={choices}
          />
        ))}
        <Button
          type="primary"
          className={s.generateBtn}
          data-testid="model-generate"
          loading={busy}
          onClick={() => void generate()}
        >
          {'生成模特（' + (estimate.total > 0 ? estimate.total : '?') + ' 翎币）'}
        </Button>
      </div>
    </div>
  );

  const aspect = aspectOf(form.aspectRatio);
  const results = (
    <div className={s.resultPanel}>
      <div className={s.resultHeader}>生成结果</div>
      {tasks.length === 0 ? (
        <div className={s.cardEmpty}>选择参数后点击生成，结果会逐张显示在这里</div>
      ) : (
        <div className={s.resultGrid}>
          {tasks.map((t) => {
            const url = displayOf(t);
            const open = () => url && setLarge({ url, title: t.ageLabel || '查看大图' });
            return (
              <div
                key={t.id}
                className={s.resultCard}
                data-testid="model-card"
                data-status={t.status}
                onContextMenu={(e) => openMenu(e, t)}
              >
                <div className={s.cardTop}>{t.ageLabel}</div>
                <div className={s.imageBox} style={{ aspectRatio: aspect }}>
                  {url ? (
                    <img
                      className={s.resultImage}
                      src={url}
                      alt={t.ageLabel}
                      loading="eager"
                      onClick={open}
                      onDoubleClick={open}
                    />
                  ) : t.status === 'failed' ? (
                    <div className={s.failedBox}>{t.error || '生成失败'}</div>
                  ) : (
                    <div className={s.cardStatusOverlay}>
                      <div className={s.loadingBox}>
                        <Spin indicator={<LoadingOutlined spin />} />
                        <span>{t.status === 'queued' ? '排队中' : '生成中'}</span>
                      </div>
                    </div>
                  )}
                </div>
                <div className={s.saveHint}>{t.localPath ? '已保存' : ''}</div>
              </div>
            );
          })}
        </div>
      )}
    </div>
  );

  const title = (
    <span className={s.pageTitleWithHelp}>
      模特系统
      <Tooltip title="刷新页面">
        <ReloadOutlined className={s.helpIcon} data-testid="model-refresh" onClick={reset} />
      </Tooltip>
      <Tooltip title="查看帮助">
        <QuestionCircleOutlined className={s.helpIcon} onClick={() => setHelpOpen(true)} />
      </Tooltip>
    </span>
  );

  return (
    <>
      <EcommerceLayout
        title={title}
        description=""
        operationPanel={operation}
        previewPanel={results}
        hideMaterialsSection
        galleryPanel={
          <ToolGallery
            key={galleryKey}
            folder={GALLERY_DIR}
            height="35vh"
            onSendToReference={sendToReference}
            onEditImage={importFromGallery}
          />
        }
      />
      <PointerMenu state={menu} onClose={() => setMenu(null)} />
      <GuideDialog open={helpOpen} text={GUIDE} onClose={() => setHelpOpen(false)} />
      <Modal open={preview !== null} width={800} footer={null} onCancel={() => setPreview(null)}>
        {preview && <img className={s.previewImage} src={preview} alt="参考图" />}
      </Modal>
      <Modal
        open={large !== null}
        title={large?.title ?? '查看大图'}
        width={900}
        footer={null}
        onCancel={() => setLarge(null)}
      >
        {large && <img className={s.previewImage} src={large.url} alt={large.title} />}
      </Modal>
      <Modal
        open={promptDialog !== null}
        title={'编辑提示词 - ' + (promptDialog?.entry.ageLabel ?? '')}
        width={760}
        okText="确认重生成"
        cancelText="取消"
        onOk={() => void confirmPrompt()}
        onCancel={() => setPromptDialog(null)}
      >
        <Input.TextArea
          rows={12}
          data-testid="model-prompt-edit"
          placeholder="编辑当前图提示词，确认后仅重生成这一张"
          value={promptDialog?.text ?? ''}
          onChange={(e) => setPromptDialog((d) => (d ? { ...d, text: e.target.value } : d))}
        />
      </Modal>
    </>
  );
}
