// The buyer-show page "买家秀": up to four product images and four optional references, an optional product
// analysis, eleven choices of buyer, shot and platform, and 1 to 6 photographs that look like real
// customers' shots, each submitted as its own drawing task in turn and saved as it arrives.
import type { ReactNode } from 'react';
import { Button, Input, Select, Space } from 'antd';
import { ImageGrid, onlyImages } from '@kit/controls/ImageGrid';
import { ProductFidelityPanel } from '@kit/controls';
import { pageMessage as message } from '@kit/taskList/pageMessage';
import { LabelledSelect, PageModelSelect, ResultCard, ResultGrid } from '@kit/taskList/ResultCards';
import { SavedResultPage } from '@kit/taskList/SavedResultPage';
import { costLabel } from '@kit/taskList/usePageModels';
import { BUYER_SHOW_GUIDE } from './buyerShowGuide';
import { CHOICE_TABLES, IMAGE_COUNTS, type BuyerShowChoices } from './buyerShowPrompts';
import { BUYER_SHOW_FOLDER, MAX_PRODUCT_IMAGES, MAX_REFERENCE_IMAGES } from './buyerShowTasks';
import { useBuyerShowPage } from './useBuyerShowPage';

const RATIOS = ['1:1', '3:4', '4:3', '9:16', '16:9', '2:3', '3:2'];

function ChoiceSelect(props: {
  label: string;
  choice: keyof BuyerShowChoices;
  value: string;
  onChange: (v: string) => void;
}) {
  return (
    <LabelledSelect
      label={props.label}
      labelStyle={{ display: 'block', fontSize: 12, marginBottom: 6 }}
      data-testid={'choice-' + props.choice}
      value={props.value}
      onChange={props.onChange}
      options={CHOICE_TABLES[props.choice].map((r) => ({ value: r.key, label: r.label }))}
    />
  );
}

const Column = ({ title, children }: { title: string; children: ReactNode }) => (
  <div style={{ flex: 1, minWidth: 0 }}>
    <div style={{ fontWeight: 600, marginBottom: 4 }}>{title}</div>
    {children}
  </div>
);

export default function EcommerceFeatureImage() {
  const page = useBuyerShowPage();
  const { tasks, productImages, referenceImages, choices, set, dialogs, models } = page;
  const { languageModel, drawingModel } = models;

  const choiceSelects = (rows: Array<[string, keyof BuyerShowChoices]>) =>
    rows.map(([label, choice]) => (
      <ChoiceSelect
        key={choice}
        label={label}
        choice={choice}
        value={choices[choice]}
        onChange={set(choice)}
      />
    ));

  const grid = (role: 'product' | 'reference') => {
    const list = role === 'product' ? productImages : referenceImages;
    const setList = role === 'product' ? page.setProductImages : page.setReferenceImages;
    const max = role === 'product' ? MAX_PRODUCT_IMAGES : MAX_REFERENCE_IMAGES;
    return (
      <div data-testid={'buyer-' + role}>
        <ImageGrid
          images={list}
          max={max}
          onTooMany={() => message.warning('最多 ' + max + ' 张')}
          refusal={onlyImages('只能上传图片文件')}
          addText="点击或拖拽上传"
          prepare={(f) => page.intake(f, role)}
          onChange={setList}
        />
      </div>
    );
  };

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
        <PageModelSelect
          style={{ flex: 1 }}
          options={models.languageOptions}
          value={languageModel}
          onChange={models.setLanguageModel}
        />
        <Button loading={page.analyzer.loading} onClick={() => void page.analyze()}>
          {'分析商品（' + costLabel(page.analysisCost.total) + '）'}
        </Button>
      </Space.Compact>
      <Input.TextArea
        data-testid="buyer-analysis"
        rows={5}
        style={{ marginTop: 6 }}
        value={page.analysisDraft}
        placeholder="点击分析商品后自动填入，也可手动输入自然语言分析结果"
        onChange={(e) => page.typeAnalysis(e.target.value)}
        onBlur={(e) => page.commitAnalysis(e.target.value)}
      />
      <div style={{ display: 'flex', gap: 12, marginTop: 12 }}>
        <Column title="买家">
          {choiceSelects([
            ['身份', 'buyerRole'],
            ['年龄', 'age'],
            ['性别', 'gender'],
            ['地区', 'region'],
          ])}
        </Column>
        <Column title="拍摄">
          {choiceSelects([
            ['场景', 'scene'],
            ['方式', 'shooting'],
            ['镜头', 'shot'],
            ['情绪', 'emotion'],
          ])}
        </Column>
      </div>
      <div style={{ display: 'flex', gap: 12 }}>
        <Column title="平台">
          {choiceSelects([
            ['平台', 'platform'],
            ['真实', 'realism'],
          ])}
        </Column>
        <Column title="参考">
          {choiceSelects([['用途', 'referenceIntent']])}
          <LabelledSelect
            label="数量"
            labelStyle={{ display: 'block', fontSize: 12 }}
            data-testid="buyer-count"
            value={page.generateCount}
            onChange={page.setGenerateCount}
            options={IMAGE_COUNTS.map((n) => ({ value: n, label: n + '张' }))}
          />
        </Column>
      </div>
      <div style={{ marginTop: 8 }}>补充要求</div>
      <Input.TextArea
        rows={3}
        value={page.extraPrompt}
        onChange={(e) => page.setExtraPrompt(e.target.value)}
      />
      <Space wrap style={{ marginTop: 8 }}>
        <PageModelSelect
          style={{ width: 200 }}
          options={models.drawingOptions}
          value={drawingModel}
          onChange={models.setDrawingModel}
        />
        <Select
          style={{ width: 90 }}
          value={page.aspectRatio}
          onChange={page.setAspectRatio}
          options={RATIOS.map((r) => ({ value: r, label: r }))}
        />
        <Select
          style={{ width: 90 }}
          value={page.size}
          onChange={page.setSize}
          options={page.sizeOptions.resolutionOptions}
        />
        <Button
          type="primary"
          loading={page.generating}
          disabled={page.submitting}
          onClick={() => void page.generate()}
        >
          {'生成买家秀（' + costLabel(page.generateCost.total) + '）'}
        </Button>
      </Space>
      <div style={{ marginTop: 8 }}>
        <ProductFidelityPanel value={page.advancedOptions} onChange={page.setAdvancedOptions} />
      </div>
    </div>
  );

  const results = (
    <div data-testid="buyer-results">
      <div style={{ fontWeight: 600, marginBottom: 8 }}>生成结果</div>
      <ResultGrid
        count={tasks.length}
        empty="上传商品图后点击生成，结果会逐张显示在这里"
        columns="repeat(2, 1fr)"
      >
        {tasks.map((task) => {
          const url = page.shownUrl(task);
          return (
            <ResultCard
              key={task.id}
              testId="buyer-card"
              status={task.status}
              url={url}
              ratio="1 / 1"
              failure="生成失败"
              title={task.title}
              saved={!!task.localPath}
              onOpen={() => url && dialogs.setPreview(task)}
              onMenu={(e) => page.openMenu(e, task)}
            >
              {task.error && <div style={{ fontSize: 12, color: '#999' }}>{task.error}</div>}
            </ResultCard>
          );
        })}
      </ResultGrid>
    </div>
  );

  return (
    <SavedResultPage
      page={page}
      title="买家秀"
      refreshTip="刷新页面（F5）"
      operation={operation}
      results={results}
      gallery={{
        folder: BUYER_SHOW_FOLDER,
        onSendToReference: (url) => page.sendInto('product', url),
        onSendToBrandRef: (url) => page.sendInto('reference', url),
      }}
      titleOf={(t) => t.title}
      onRegenerate={(task, text) => void page.regenerate(task, text)}
      helpWidth={620}
      helpText={BUYER_SHOW_GUIDE}
    />
  );
}
