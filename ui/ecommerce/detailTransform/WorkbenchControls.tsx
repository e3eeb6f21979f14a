// The workbench's own controls: the page chooser and prompt editor, the analysis button with its clearing,
// the quick-replace hint, size, the generate button, and the language and font choosers.
import { Button, Input, Select, Space, Tooltip } from 'antd';
import { DeleteOutlined } from '@ant-design/icons';
import { FONT_STRATEGIES } from '../sets/styleTables';
import { PageSizeSelects } from '../sets/kit/SetControls';
import { costText } from '../sets/kit/cardTexts';
import { OUTPUT_LANGUAGE_OPTIONS } from './analysis';
import type { DetailSetConfig } from './config';
import type { WorkbenchActions } from './useWorkbenchActions';
import type { WorkbenchPage } from './workbenchPage';

export function WorkbenchControls({
  page,
  act,
  config,
}: {
  page: WorkbenchPage;
  act: WorkbenchActions;
  config: DetailSetConfig;
}) {
  return (
    <>
      <div>
        <div>
          {act.structured ? '结构化提示词（当前页，可手动修改）' : '提示词（第一步分析结果，可手动修改）'}
        </div>
        <Select
          style={{ width: '100%' }}
          data-testid="page-select"
          placeholder="选择详情页结构项"
          value={act.structured || page.analysisResult ? page.activeKey : undefined}
          options={act.pageOptions}
          onChange={(v) => {
            act.draft.flush();
            page.setActiveKey(v);
          }}
        />
        <Input.TextArea
          data-testid="prompt-box"
          style={{ aspectRatio: '16 / 6', marginTop: 4 }}
          value={act.draft.draft}
          placeholder={config.promptPlaceholder}
          onChange={(e) => act.draft.type(e.target.value)}
          onBlur={act.draft.flush}
        />
      </div>
      <Space>
        <Button
          type="primary"
          style={{ background: '#52c41a' }}
          data-testid="analyze"
          disabled={page.productImages.length === 0 || page.secondImages.length === 0}
          loading={page.analyzing}
          onClick={act.analyze}
        >
          {config.analysisButtonText}（{costText(page.analysisCost.total * 2)}）
        </Button>
        <Tooltip title="清空分析结果">
          <Button aria-label="清空分析结果" icon={<DeleteOutlined />} onClick={act.clearAnalysis} />
        </Tooltip>
      </Space>
      {config.mode === 'replace' && act.quick ? (
        <div data-testid="quick-replace-hint" style={{ color: '#1677ff' }}>
          💡 快速替换模式：提示词少于 100 字，将跳过分析步骤直接生成，保留模板原文字
        </div>
      ) : null}
      <PageSizeSelects page={page} />
      <Button
        type="primary"
        data-testid="generate"
        style={{ height: 45 }}
        disabled={!act.canGenerate}
        loading={page.board.generating}
        onClick={act.generate}
      >
        {config.generateButtonText}（{costText(act.generateCost.total)}）
      </Button>
      <Space wrap>
        <span>输出语言</span>
        <Select
          style={{ width: 180 }}
          value={page.outputLanguage}
          options={[...OUTPUT_LANGUAGE_OPTIONS]}
          onChange={page.setOutputLanguage}
        />
        <span>字体策略</span>
        <Select
          style={{ width: 200 }}
          value={page.fontStrategy}
          options={Object.values(FONT_STRATEGIES).map((f) => ({ value: f.key, label: f.label }))}
          onChange={page.setFontStrategy}
        />
      </Space>
    </>
  );
}
