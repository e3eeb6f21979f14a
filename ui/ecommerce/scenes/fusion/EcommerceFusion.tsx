// The product fusion page "智能融图": product photos and background or style references, an analysis that
// describes the product and pre-fills twelve fusion controls, and a batch of fused images saved into the
// gallery folder with a set manifest that "加载历史" reads back.
import { costLabel } from '@kit/taskList/usePageModels';
import { FusionDialogs, FusionVersions } from './FusionDialogs';
import { FUSION_GUIDE } from './fusionGuide';
import { ResultDialogs, TitleButtons } from '@kit/taskList/ResultDialogs';
import { useFusionState } from './useFusionState';
import { useFusionResults } from './useFusionResults';
import { useFusionAnalysis } from './useFusionAnalysis';
import { useFusionGeneration } from './useFusionGeneration';
import { useFusionActions } from './useFusionActions';
import { MAX_PRODUCTS, MAX_BACKGROUNDS, RATIOS } from './fusionStart';
import { Badge, Button, Collapse, Input, Segmented, Select, Space, Tag, Tooltip } from 'antd';
import { CheckCircleFilled, ClearOutlined } from '@ant-design/icons';
import { SetModelSelects, SetSizeSelects } from '@ecommerce/sets/kit/SetControls';
import { ToolGallery } from '@kit/tools/ToolGallery';
import { ImageGrid, onlyImages, type ImageGridProps } from '@kit/controls/ImageGrid';
import {
  ANALYSIS_SECTIONS,
  FUSION_CONTROLS,
  FUSION_MODES,
  QUANTITY_OPTIONS,
  SCENE_THEMES,
  defaultControlsForMode,
  parseAnalysisSection,
  type AnalysisSection,
  type FusionMode,
} from './fusionPrompts';
import { FUSION_FOLDER, useFusionStore } from './fusionState';

const FUSION_RATIOS = RATIOS.map((r) => ({ value: r, label: r }));

/** A titled grid of the page's pictures with its count ("商品图（2/8）"); anything but a picture is refused. */
function PictureList({
  testId,
  title,
  ...grid
}: { testId: string; title: string } & Omit<ImageGridProps, 'refusal' | 'testId'>) {
  return (
    <div data-testid={testId}>
      <div>{title + '（' + grid.images.length + '/' + grid.max + '）'}</div>
      <ImageGrid {...grid} refusal={onlyImages()} />
    </div>
  );
}

export default function EcommerceFusion() {
  const state = useFusionState();
  const results = useFusionResults(state);
  const analysis = useFusionAnalysis({ ...state, ...results });
  const generation = useFusionGeneration({ ...state, ...results, ...analysis });
  const actions = useFusionActions({ ...state, ...results, ...analysis, ...generation });
  const fusion = { ...state, ...results, ...analysis, ...generation, ...actions };
  // View.
  const running = fusion.tasks.filter((t) => t.status === 'queued' || t.status === 'running').length;
  const successes = fusion.tasks.filter((t) => t.status === 'success').length;
  const failures = fusion.tasks.filter((t) => t.status === 'failed').length;
  const analysed = !!fusion.analysisResult;

  return (
    <div data-testid="fusion-page" style={{ padding: 16 }}>
      <div style={{ display: 'flex', gap: 16, alignItems: 'flex-start' }}>
        <div style={{ width: 420, flexShrink: 0, display: 'flex', flexDirection: 'column', gap: 12 }}>
          <Space>
            <h2 style={{ margin: 0 }}>智能融图</h2>
            <TitleButtons refreshTip="刷新重置" onRefresh={fusion.reset} onHelp={fusion.dialogs.openHelp} />
          </Space>
          <PictureList
            testId="fusion-products"
            title="商品图"
            images={fusion.productImages}
            max={MAX_PRODUCTS}
            prepare={fusion.intake}
            onChange={fusion.setProductImages}
          />
          {fusion.mode !== 'pure_ai' ? (
            <PictureList
              testId="fusion-backgrounds"
              title="背景|参考图"
              images={fusion.backgroundImages}
              max={MAX_BACKGROUNDS}
              tileStyle={{ background: '#e6f4ff' }}
              prepare={fusion.intake}
              onChange={fusion.setBackgroundImages}
            />
          ) : (
            <div>
              <div>场景主题</div>
              <Select
                style={{ width: '100%' }}
                value={fusion.sceneTheme}
                onChange={fusion.setSceneTheme}
                options={SCENE_THEMES.map((t) => ({ value: t.value, label: t.label }))}
              />
            </div>
          )}
          <SetModelSelects
            llmOptions={fusion.languageOptions}
            llmModel={fusion.languageModel}
            onLlmModel={fusion.setLanguageModel}
            drawOptions={fusion.drawingOptions}
            drawModel={fusion.drawingModel}
            onDrawModel={fusion.setDrawingModel}
          />
          <Segmented
            data-testid="fusion-sections"
            disabled={!fusion.structuredData}
            value={fusion.activeSection}
            onChange={(v) => {
              fusion.commitSection();
              fusion.setActiveSection(v as AnalysisSection);
            }}
            options={ANALYSIS_SECTIONS.map((s) => ({ value: s.value, label: s.label }))}
          />
          {!fusion.structuredData && <div style={{ color: '#999', fontSize: 12 }}>请先点击商品融合分析</div>}
          {fusion.structuredData ? (
            <Input.TextArea
              data-testid="fusion-box"
              rows={8}
              value={fusion.sectionText}
              readOnly={fusion.activeSection === 'overview'}
              placeholder="编辑当前分项内容...（输入停顿自动保存）"
              onChange={(e) => {
                fusion.setSectionText(e.target.value);
                const text = e.target.value;
                const section = fusion.activeSection;
                fusion.sectionTimer(500, () =>
                  fusion.setStructuredData((c) => (c ? parseAnalysisSection(section, text, c) : c)),
                );
              }}
              onBlur={fusion.commitSection}
            />
          ) : (
            <Input.TextArea
              data-testid="fusion-box"
              rows={6}
              value={fusion.prompt}
              placeholder="可输入补充提示词(将作为商品融合分析的高优先级条款,≤200字有效;超过200字视为上次分析结果将被忽略)。例:这是北欧风实木摇椅,主打简约温馨家居场景"
              onChange={(e) => fusion.setPrompt(e.target.value)}
            />
          )}
          <Space.Compact style={{ width: '100%' }}>
            <Button
              type="primary"
              style={{ flex: 1 }}
              loading={fusion.analyzing}
              onClick={() => void fusion.analyze()}
            >
              {'商品融合分析（' + costLabel(fusion.analysisCost.total) + '）'}
            </Button>
            <Tooltip title="清空分析结果">
              <Button icon={<ClearOutlined />} aria-label="清空分析结果" onClick={fusion.clearAnalysis} />
            </Tooltip>
          </Space.Compact>
          <SetSizeSelects
            ratio={fusion.aspectRatio}
            onRatio={fusion.setAspectRatio}
            resolution={fusion.resolution}
            onResolution={fusion.setResolution}
            options={{ ratioOptions: FUSION_RATIOS, resolutionOptions: fusion.sizeOptions.resolutionOptions }}
          >
            <span>数量</span>
            <Select
              style={{ width: 110 }}
              value={fusion.quantity}
              onChange={fusion.setQuantity}
              options={[...QUANTITY_OPTIONS]}
            />
          </SetSizeSelects>
          <Collapse
            items={[
              {
                key: 'controls',
                forceRender: true,
                label: '融合创作参数 ' + (analysed ? '(已预填)' : '(按模式默认)'),
                extra: (
                  <Button
                    size="small"
                    onClick={(e) => {
                      e.stopPropagation();
                      fusion.setControls(defaultControlsForMode(fusion.mode));
                    }}
                  >
                    恢复默认
                  </Button>
                ),
                children: (
                  <div style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: 8 }}>
                    {FUSION_CONTROLS.map((c) => (
                      <label key={c.key} style={{ fontSize: 12 }}>
                        {c.label}
                        <Select
                          data-testid={'control-' + c.key}
                          size="small"
                          style={{ width: '100%' }}
                          value={fusion.controls[c.key]}
                          onChange={(v) => fusion.setControls((cur) => ({ ...cur, [c.key]: v }))}
                          options={c.options.map((o) => ({ value: o.value, label: o.label }))}
                        />
                      </label>
                    ))}
                  </div>
                ),
              },
            ]}
          />
          <Segmented
            block
            value={fusion.mode}
            onChange={(v) => fusion.changeMode(v as FusionMode)}
            options={FUSION_MODES.map((m) => ({ value: m.value, label: m.label, title: m.description }))}
          />
          <Button
            type="primary"
            size="large"
            disabled={fusion.productImages.length === 0 || !analysed}
            onClick={() => void fusion.generate()}
          >
            {'生成智能融图（' + costLabel(fusion.generateCost.total) + '）'}
          </Button>
          {fusion.lastError && <div style={{ color: '#ff4d4f' }}>{fusion.lastError}</div>}
        </div>
        <div style={{ flex: 1, minWidth: 0 }} data-testid="fusion-results">
          <Space style={{ marginBottom: 8 }} wrap>
            <strong>商品融合方案</strong>
            <Tag>{fusion.tasks.length + ' 张'}</Tag>
            {running > 0 && <Badge status="processing" text={running + ' 进行中'} />}
            <span data-testid="fusion-successes">{'✓' + successes}</span>
            <span data-testid="fusion-failures">{'✗' + failures}</span>
            {fusion.tasks.length > 0 && (
              <>
                <Button size="small" onClick={() => void fusion.openHistory()}>
                  加载历史
                </Button>
                <Button size="small" disabled={successes === 0} onClick={() => void fusion.saveAllToWorks()}>
                  保存到作品库
                </Button>
              </>
            )}
          </Space>
          {fusion.tasks.length === 0 ? (
            <div style={{ color: '#999', padding: 24 }}>
              上传商品图、选择业务模式,点击「商品融合分析」,再点击「生成智能融图」开始
              <div style={{ marginTop: 8 }}>
                <Button size="small" onClick={() => void fusion.openHistory()}>
                  加载历史
                </Button>
              </div>
            </div>
          ) : (
            <div style={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', gap: 12 }}>
              {fusion.tasks.map((task) => {
                const url = fusion.shownUrl(task);
                return (
                  <div
                    key={task.positionId}
                    data-testid="fusion-card"
                    data-status={task.status}
                    onClick={() => url && fusion.dialogs.setPreview(task)}
                    onContextMenu={(e) => fusion.openMenu(e, task)}
                    style={{ border: '1px solid #eee', borderRadius: 8, padding: 6, cursor: 'pointer' }}
                  >
                    <div
                      style={{
                        aspectRatio: '1 / 1',
                        background: '#f0f0f0',
                        borderRadius: 4,
                        overflow: 'hidden',
                      }}
                    >
                      {url && task.status === 'success' && (
                        <img
                          src={url}
                          alt=""
                          style={{ width: '100%', height: '100%', objectFit: 'cover' }}
                          onError={(e) => ((e.target as HTMLImageElement).style.visibility = 'hidden')}
                        />
                      )}
                    </div>
                    <div style={{ fontSize: 12, marginTop: 4 }}>
                      {(task.status === 'queued' || task.status === 'running') && <span>生成中...</span>}
                      {task.status === 'failed' && (
                        <span style={{ color: '#ff4d4f' }}>{task.error || '失败'}</span>
                      )}
                      <span style={{ marginLeft: 4 }}>{task.positionLabel}</span>
                      {task.status === 'success' && (
                        <CheckCircleFilled style={{ color: '#52c41a', marginLeft: 4 }} />
                      )}
                      {task.versions.length > 1 && (
                        <span style={{ marginLeft: 4 }}>
                          {'版本 ' + (task.currentVersion + 1) + '/' + task.versions.length}
                        </span>
                      )}
                    </div>
                  </div>
                );
              })}
            </div>
          )}
        </div>
      </div>
      <div style={{ marginTop: 16 }}>
        <ToolGallery
          key={fusion.galleryKey}
          folder={FUSION_FOLDER}
          height="53vh"
          onSendToReference={fusion.sendProduct}
          onSendToBrandRef={fusion.sendBackground}
          onEditImage={fusion.importResult}
        />
      </div>
      <ResultDialogs
        dialogs={fusion.dialogs}
        previewOf={(task) => ({
          title: task.positionLabel,
          url: fusion.shownUrl(
            useFusionStore.getState().tasks.find((t) => t.positionId === task.positionId) ?? task,
          ),
        })}
        previewFooter={(task) => <FusionVersions task={task} setPreview={fusion.dialogs.setPreview} />}
        editTitle=""
        editor={{ title: '编辑提示词', okText: '以新提示词重新生成', rows: 10, width: 520 }}
        editPlaceholder="修改提示词后点击确认重新生成..."
        onRegenerate={(task, text) => void fusion.regenerate(task, text)}
        helpWidth={520}
        helpText={FUSION_GUIDE}
      />
      <FusionDialogs fusion={fusion} />
    </div>
  );
}
