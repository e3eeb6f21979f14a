// The studio: the reset bar, the product, strategy and output cards, the prompt preview and the template
// drawer. Its state lives in the studio's store (state.ts); this component reads it, keeps the default
// models and the estimates, and applies what follows from a stored analysis at mount.

import { useEffect, useMemo, useState } from 'react';
import { Button, Card, Col, Row, Space, Typography } from 'antd';
import { ReloadOutlined } from '@ant-design/icons';
import { resolveModelId, useCostEstimate } from '@core/catalogue/costEstimator';
import { getModelOptions, getModelsByCapability, modelNameOf } from '@core/catalogue/models-config';
import { useStore } from '@core/session/store';
import { localStore } from '@core/session/storage';
import { useSaveClaims } from '@core/tasks/taskLedger';
import { useGlobalTaskSync } from '@core/tasks/useGlobalTaskSync';
import { FontTemplateSelector } from '@kit/controls';
import { CopyLayoutCard } from './CopyLayoutCard';
import { OutputPreviewCard } from './OutputPreviewCard';
import {
  applyTaskFailure,
  applyTaskSuccess,
  briefFor,
  finalPromptState,
  generateCopyFromAnalysis,
  regenerateBrief,
  reportPollGroups,
  resetPressActivity,
  usePressActivity,
} from './press';
import { buildFinalMainImagePrompt, buildMainImageNegativePrompt } from './prompt';
import { ProductContextCard } from './ProductContextCard';
import { PromptPreviewPanel } from './PromptPreviewPanel';
import { PromptTemplateDrawer } from './PromptTemplateDrawer';
import { StrategyBriefEditor } from './StrategyBriefEditor';
import { upkeepStrategyPrompts } from './strategies';
import {
  ANALYSIS_COST_KEY,
  generationEstimateInput,
  prepareMainImageState,
  resetMainImagePage,
  useMainImageStore,
  type MainImageResult,
} from './state';
import { StrategyDirectorCard } from './StrategyDirectorCard';
import { adoptExternalImage, applyDerivedSettings, runProductAnalysis } from './studioActions';

export interface MainImageStudioProps {
  externalImageUrl: string | null;
}

function storedAnalysisCost(): number {
  const value = Number(localStore.get(ANALYSIS_COST_KEY) ?? '');
  return Number.isFinite(value) && value > 0 ? value : 0;
}

/**
 * Waiting: every running entry is bound to the global task sync, at mount and whenever results change. The
 * studio saves its results while it is shown; when it goes, the runtime saves what is left.
 */
export function useResultWaiting(results: readonly MainImageResult[]): void {
  const sync = useGlobalTaskSync();
  const claims = useSaveClaims();
  useEffect(() => {
    for (const r of results) {
      if (r.status !== 'running' || r.taskId === undefined) continue;
      const { taskId, label, prompt } = r;
      claims.claim(taskId);
      sync.bind(taskId, {
        taskType: 'main_image',
        prompt,
        onSuccess: (task) => void applyTaskSuccess(task, label, prompt),
        onFail: () => applyTaskFailure(taskId),
      });
    }
  }, [results, sync, claims]);
}

export function MainImageStudio({ externalImageUrl }: MainImageStudioProps) {
  // The reload check runs at the first render, before the state is read.
  useState(() => {
    prepareMainImageState();
    return true;
  });
  const product = useMainImageStore((s) => s.product);
  const strategy = useMainImageStore((s) => s.strategy);
  const output = useMainImageStore((s) => s.output);
  const fontConfig = useMainImageStore((s) => s.fontConfig);
  const results = useMainImageStore((s) => s.results);
  const customNegative = useMainImageStore((s) => s.customNegative);
  const activeVisualKeys = useMainImageStore((s) => s.activeVisualKeys);
  const fidelity = usePressActivity((s) => s.fidelity);
  const { patchProduct, patchStrategy, patchOutput, setMembers } = useMainImageStore.getState();

  const rootPath = useStore((s) => s.currentProject?.rootPath ?? null);
  const selectedLanguageModel = useStore((s) => s.selectedLanguageModel);
  const selectedDrawingModel = useStore((s) => s.selectedDrawingModel);
  const setSelectedDrawingModel = useStore((s) => s.setSelectedDrawingModel);
  const modelConfigs = useStore((s) => s.modelConfigs);
  const systemModelConfigs = useStore((s) => s.systemModelConfigs);
  // Followed rather than read once: the poller keeps it current, so a recharge shows at once.
  const balance = useStore((s) => s.pointsBalance);
  const [drawerOpen, setDrawerOpen] = useState(false);

  const analysisOptions = useMemo(
    () => getModelsByCapability('image_analysis'),
    // The options are read from the catalogue cache, which these lists refresh.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [modelConfigs, systemModelConfigs],
  );
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const drawingOptions = useMemo(() => getModelOptions('image'), [modelConfigs, systemModelConfigs]);

  // Default models whenever the options or the selections change.
  useEffect(() => {
    const patch: { analysisModel?: string; drawingModel?: string } = {};
    const current = useMainImageStore.getState().product;
    if (analysisOptions.length > 0 && !analysisOptions.some((o) => o.value === current.analysisModel)) {
      const selected = analysisOptions.find((o) => o.value === selectedLanguageModel);
      patch.analysisModel = selected ? selected.value : analysisOptions[0].value;
    }
    if (!current.drawingModel) {
      const selected = drawingOptions.find(
        (o) => o.value === selectedDrawingModel || (o._modelName && o._modelName === selectedDrawingModel),
      );
      const value = selected?.value ?? drawingOptions[0]?.value ?? '';
      if (value) patch.drawingModel = value;
    }
    if (Object.keys(patch).length > 0) patchProduct(patch);
  }, [analysisOptions, drawingOptions, selectedLanguageModel, selectedDrawingModel, patchProduct]);

  // What follows from a stored analysis, once per mount; the fidelity options start from their defaults,
  // and unfinished poll groups of the page are reported.
  useEffect(() => {
    const stored = useMainImageStore.getState().product.analysis;
    if (stored) applyDerivedSettings(stored);
    resetPressActivity();
    reportPollGroups();
  }, []);

  // Every selected direction keeps a brief; a deselected one loses it.
  useEffect(() => {
    const state = useMainImageStore.getState();
    const next = upkeepStrategyPrompts(state.output.strategyPrompts, output.abKeys, (key) =>
      regenerateBrief(key, state),
    );
    if (next !== state.output.strategyPrompts) patchOutput({ strategyPrompts: next });
  }, [output.abKeys, output.posterMode, product, strategy, patchOutput]);

  useResultWaiting(results);

  // The preview prompt of the first selected direction; a refusal is shown in its place.
  const preview = useMemo(() => {
    const state = useMainImageStore.getState();
    const first = output.abKeys[0];
    try {
      const prompt = first
        ? buildFinalMainImagePrompt(finalPromptState(state), first, briefFor(first, state))
        : buildFinalMainImagePrompt(finalPromptState(state));
      return { prompt, refusal: undefined };
    } catch (e) {
      return { prompt: '', refusal: e instanceof Error ? e.message : String(e) };
    }
    // The whole page state feeds the preview.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [product, strategy, output, fontConfig, fidelity]);

  // The gallery image, normalised again whenever its URL or the shop root changes.
  useEffect(() => {
    if (!externalImageUrl) return;
    let mounted = true;
    void adoptExternalImage(externalImageUrl, rootPath, () => mounted);
    return () => {
      mounted = false;
    };
  }, [externalImageUrl, rootPath]);

  // The analysis estimate; a stored positive one shows until it arrives.
  const analysisEstimate = useCostEstimate('image_analysis', {
    llmModelIdOverride: resolveModelId(selectedLanguageModel, 'language'),
    count: 1,
    width: 1024,
    height: 1024,
  });
  const [storedCost] = useState(storedAnalysisCost);
  useEffect(() => {
    if (analysisEstimate.total > 0) localStore.set(ANALYSIS_COST_KEY, String(analysisEstimate.total));
  }, [analysisEstimate.total]);
  const analysisCost = analysisEstimate.total > 0 ? analysisEstimate.total : storedCost;

  // The generation estimate, for the output card.
  const drawingRecord = useMemo(
    () =>
      [...modelConfigs, ...systemModelConfigs].find(
        (m) =>
          selectedDrawingModel !== '' &&
          (modelNameOf(m) === selectedDrawingModel || String(m.id) === selectedDrawingModel),
      ),
    [modelConfigs, systemModelConfigs, selectedDrawingModel],
  );
  const generation = generationEstimateInput(output);
  const generationEstimate = useCostEstimate('main_image', {
    drawingModelId: drawingRecord?.id,
    ...generation,
  });

  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 12 }} data-testid="main-image-studio">
      <Space>
        <Button
          icon={<ReloadOutlined />}
          title="重置页面（清除所有持久化状态）"
          onClick={() => {
            resetPressActivity();
            resetMainImagePage();
          }}
          data-testid="main-image-reset"
        />
        <Typography.Text type="secondary">刷新</Typography.Text>
      </Space>
      <Row gutter={12} wrap={false}>
        <Col flex="7 1 0" style={{ minWidth: 0, display: 'flex', flexDirection: 'column', gap: 12 }}>
          <ProductContextCard
            product={product}
            onPatch={patchProduct}
            analysisCost={analysisCost}
            mainImageType={strategy.mainImageType}
            onMainImageTypeChange={(mainImageType) => patchStrategy({ mainImageType })}
            onOpenDrawer={() => setDrawerOpen(true)}
            onAnalyse={() => void runProductAnalysis()}
            analysisOptions={analysisOptions}
            drawingOptions={drawingOptions}
            onDrawingModelChange={setSelectedDrawingModel}
            rootPath={rootPath}
          />
          <FontTemplateSelector
            value={fontConfig}
            onChange={(settings) => setMembers({ fontConfig: settings })}
          />
        </Col>
        <Col flex="8 1 0" style={{ minWidth: 0 }}>
          <StrategyDirectorCard
            briefs={
              <StrategyBriefEditor
                keys={output.abKeys}
                prompts={output.strategyPrompts}
                onChange={(strategyPrompts) => patchOutput({ strategyPrompts })}
                regenerateBrief={(key) => regenerateBrief(key)}
              />
            }
            copy={
              <CopyLayoutCard
                value={strategy.copy}
                onPatch={(patch) => patchStrategy((s) => ({ copy: { ...s.copy, ...patch } }))}
                onGenerate={generateCopyFromAnalysis}
              />
            }
          />
        </Col>
        <Col flex="9 1 0" style={{ minWidth: 0 }}>
          <OutputPreviewCard estimate={generationEstimate.total} balance={balance} />
        </Col>
      </Row>
      <Card size="small" data-testid="prompt-preview-card">
        <PromptPreviewPanel
          prompt={preview.prompt}
          refusal={preview.refusal}
          negative={buildMainImageNegativePrompt(strategy, !!product.image)}
          customNegative={customNegative}
          onCustomNegativeChange={(text) => setMembers({ customNegative: text })}
          sellingPoints={product.sellingPoints}
          activeVisualKeys={activeVisualKeys}
          onActiveVisualKeysChange={(keys) => setMembers({ activeVisualKeys: keys })}
        />
      </Card>
      <PromptTemplateDrawer open={drawerOpen} onClose={() => setDrawerOpen(false)} />
    </div>
  );
}
