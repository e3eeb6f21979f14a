// The image-analysis page "图片分析": with a picture an e-commerce analysis report, without one a plain chat.
// Answers become conversations, kept in one log file of the shop; the model's Markdown is sanitised
// before it is shown and its links open outside the page. State and calls are in useImageAnalysisPage.
import { useMemo, type MouseEvent } from 'react';
import { Button, Card, Checkbox, Collapse, Input, Select, Space, Spin, Switch, Tag, Tooltip } from 'antd';
import {
  CopyOutlined,
  DeleteOutlined,
  EditOutlined,
  QuestionCircleOutlined,
  ReloadOutlined,
  StarFilled,
  StarOutlined,
} from '@ant-design/icons';
import { openExternal } from '@core/service/apiClient';
import { ModelSelect } from '@kit/controls';
import { GuideDialog } from '../GuideText';
import { ANALYSIS_GUIDE } from '../guides';
import { ToolGallery } from '../ToolGallery';
import { PROMPT_LIMIT } from './analysisModel';
import { linkTarget, renderMarkdown } from './markdown';
import { TemplateManager } from './TemplateManager';
import { HiddenFileInput } from '@kit/controls/HiddenFileInput';
import { ANALYSIS_FOLDER, FEATURE_KEY, useImageAnalysisPage } from './useImageAnalysisPage';

export { ANALYSIS_FOLDER } from './useImageAnalysisPage';

/** Rendered Markdown; a click on a link opens it outside the page. */
function Markdown({ text }: { text: string }) {
  const html = useMemo(() => renderMarkdown(text), [text]);
  const onClick = (e: MouseEvent) => {
    const href = linkTarget(e.target);
    if (e.target instanceof Element && e.target.closest('a')) e.preventDefault();
    if (href) void openExternal(href);
  };
  return <div className="analysis-markdown" onClick={onClick} dangerouslySetInnerHTML={{ __html: html }} />;
}

export default function ImageAnalysisPage() {
  const m = useImageAnalysisPage();
  return (
    <div data-testid="analysis-page" style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
      <div style={{ display: 'flex', gap: 12 }}>
        <div style={{ width: 360, minWidth: 300, display: 'flex', flexDirection: 'column', gap: 12 }}>
          <Card size="small" title="图片（可选）—— 支持拖拽/粘贴">
            {m.preview ? (
              <div style={{ textAlign: 'center' }}>
                <img
                  data-testid="analysis-preview"
                  src={m.preview}
                  alt=""
                  style={{ maxWidth: '100%', maxHeight: 240 }}
                />
                <div>
                  <Button type="link" onClick={m.removeImage}>
                    移除
                  </Button>
                </div>
              </div>
            ) : (
              <div
                onClick={() => m.fileInput.current?.click()}
                onDragOver={(e) => {
                  e.preventDefault();
                  m.setDragOver(true);
                }}
                onDragLeave={() => m.setDragOver(false)}
                onDrop={m.onDrop}
                style={{
                  border: '1px dashed ' + (m.dragOver ? '#1677ff' : '#d9d9d9'),
                  background: m.dragOver ? '#e6f4ff' : undefined,
                  padding: 24,
                  textAlign: 'center',
                  cursor: 'pointer',
                  color: '#666',
                }}
              >
                {m.dragOver ? (
                  '释放以加载图片'
                ) : (
                  <>
                    <div>点击选择图片</div>
                    <div>或从文件管理器拖入</div>
                    <div>或 Ctrl+V 粘贴</div>
                  </>
                )}
              </div>
            )}
            <HiddenFileInput
              inputRef={m.fileInput}
              testId="analysis-file"
              onFile={(file) => void m.takeFile(file)}
            />
          </Card>
          <Card size="small" title="提示词">
            <Space direction="vertical" style={{ width: '100%' }}>
              <ModelSelect
                style={{ width: '100%' }}
                placeholder="选择语言模型"
                allowClear
                options={m.options}
                value={m.selectedModel || undefined}
                onChange={(v) => m.setSelectedModel(v ?? '')}
              />
              <Space.Compact style={{ width: '100%' }}>
                <Select
                  style={{ flex: 1 }}
                  placeholder="选择分析模板"
                  disabled={!m.imageMode}
                  value={m.templateId ?? undefined}
                  onChange={m.chooseTemplate}
                  options={m.templates.map((t) => ({
                    value: t.id,
                    label: (
                      <span>
                        {t.isDefault ? '⭐ ' : ''}
                        {t.name}{' '}
                        <Tag color={t.source === 'system' ? 'blue' : 'green'}>
                          {t.source === 'system' ? '系统' : '自定义'}
                        </Tag>
                      </span>
                    ),
                  }))}
                />
                <Tooltip title={m.template?.isDefault ? '当前已是默认模板' : '设为默认模板'}>
                  <Button
                    icon={m.template?.isDefault ? <StarFilled /> : <StarOutlined />}
                    disabled={!m.template || m.template.isDefault || !m.imageMode}
                    onClick={() => void m.makeDefault()}
                  />
                </Tooltip>
                <Button onClick={() => m.setManageOpen(true)}>管理</Button>
              </Space.Compact>
              <Input.TextArea
                data-testid="analysis-prompt"
                rows={6}
                value={m.prompt}
                maxLength={PROMPT_LIMIT}
                placeholder={
                  m.imageMode ? '输入自定义分析指令（留空使用默认8维度分析）' : '输入你想聊的内容...'
                }
                onChange={(e) => m.setPrompt(e.target.value.slice(0, PROMPT_LIMIT))}
              />
              <div style={{ textAlign: 'right', color: '#999' }}>{m.prompt.length}/1500</div>
              <div style={{ color: '#666' }}>
                {m.imageMode ? '有图：专业电商视觉分析' : '无图：普通对话模式'}
                {m.cost !== null && m.cost > 0 ? ' 上次消耗：' + m.cost + ' 翎币' : ''}
              </div>
              <Button
                type="primary"
                block
                data-testid="analysis-submit"
                loading={m.loading}
                onClick={() => void m.submit()}
              >
                {m.loading ? '分析中...' : '分析对话（' + (m.costFigure > 0 ? m.costFigure : '?') + ' 翎币）'}
              </Button>
            </Space>
          </Card>
          {m.conversations.length > 0 && (
            <Card size="small" title="历史记录">
              {m.conversations.map((c, i) => (
                <div
                  key={i}
                  style={{ cursor: 'pointer', padding: '2px 0' }}
                  onClick={() => m.setPrompt(c.prompt.replace(/\.\.\.$/, ''))}
                >
                  {c.prompt}
                </div>
              ))}
            </Card>
          )}
        </div>
        <div style={{ flex: 1, display: 'flex', flexDirection: 'column', gap: 12, minWidth: 0 }}>
          {m.conversations.length > 0 && (
            <Card
              size="small"
              title="对话记录"
              extra={
                m.batch ? (
                  <Space>
                    <Button size="small" danger onClick={m.deleteChecked}>
                      删除选中
                    </Button>
                    <Button size="small" onClick={m.cancelBatch}>
                      取消
                    </Button>
                  </Space>
                ) : (
                  <Button size="small" type="link" onClick={() => m.setBatch(true)}>
                    批量
                  </Button>
                )
              }
            >
              <div data-testid="analysis-conversations" style={{ maxHeight: 160, overflowY: 'auto' }}>
                {m.conversations.map((c, i) => (
                  <div
                    key={i}
                    style={{
                      display: 'flex',
                      gap: 8,
                      alignItems: 'center',
                      padding: '2px 4px',
                      background: i === m.activeIdx ? '#e6f4ff' : undefined,
                    }}
                  >
                    {m.batch && (
                      <Checkbox
                        checked={m.checked.has(i)}
                        onChange={(e) => m.toggleChecked(i, e.target.checked)}
                      />
                    )}
                    {m.renaming?.index === i ? (
                      <Input
                        size="small"
                        autoFocus
                        value={m.renaming.text}
                        onChange={(e) => m.setRenaming({ index: i, text: e.target.value })}
                        onBlur={() => m.finishRename(i)}
                        onPressEnter={(e) => (e.target as HTMLInputElement).blur()}
                      />
                    ) : (
                      <span style={{ flex: 1, cursor: 'pointer' }} onClick={() => m.openConversation(i)}>
                        {c.prompt || '(无提示词)'}
                      </span>
                    )}
                    <EditOutlined onClick={() => m.setRenaming({ index: i, text: c.prompt })} />
                    <DeleteOutlined data-testid="analysis-delete" onClick={() => m.removeConversation(i)} />
                  </div>
                ))}
              </div>
            </Card>
          )}
          <Card
            size="small"
            title="分析报告"
            style={{ flex: 1 }}
            extra={
              m.report ? (
                <Space>
                  <Tooltip title="查看帮助">
                    <QuestionCircleOutlined onClick={() => m.setHelpOpen(true)} />
                  </Tooltip>
                  <Tooltip title="重新分析">
                    <ReloadOutlined onClick={m.reanalyse} />
                  </Tooltip>
                  <Tooltip title={m.markdownView ? '结构化视图' : '原始 Markdown'}>
                    <Switch
                      size="small"
                      checked={m.markdownView}
                      checkedChildren="MD"
                      unCheckedChildren="结构"
                      onChange={m.setMarkdownView}
                    />
                  </Tooltip>
                  <Button size="small" icon={<CopyOutlined />} onClick={m.copyReport}>
                    复制
                  </Button>
                </Space>
              ) : null
            }
          >
            <div data-testid="analysis-report">
              {!m.report && !m.loading && (
                <div style={{ color: '#999', textAlign: 'center', padding: 40 }}>
                  {m.imageMode
                    ? '选择图片后点击「分析对话」开始分析'
                    : '输入提示词后点击「分析对话」开始聊天'}
                </div>
              )}
              {!m.report && m.loading && (
                <div style={{ textAlign: 'center', padding: 40 }}>
                  <Spin /> 正在分析...
                </div>
              )}
              {m.report &&
                (m.markdownView || m.reportSections.sections.length === 0 ? (
                  <Markdown text={m.report} />
                ) : (
                  <>
                    <Markdown text={m.reportSections.intro} />
                    <Collapse
                      expandIconPlacement="end"
                      defaultActiveKey={m.reportSections.sections.map((_, i) => String(i))}
                      items={m.reportSections.sections.map((s, i) => ({
                        key: String(i),
                        label: s.title,
                        children: <Markdown text={s.content} />,
                      }))}
                    />
                  </>
                ))}
            </div>
          </Card>
        </div>
      </div>
      <ToolGallery
        folder={ANALYSIS_FOLDER}
        height="45vh"
        onSendToReference={(url) => void m.fromGallery(url)}
      />
      <GuideDialog
        open={m.helpOpen}
        width={620}
        text={ANALYSIS_GUIDE}
        boldQuestions
        onClose={() => m.setHelpOpen(false)}
      />
      <TemplateManager
        open={m.manageOpen}
        onClose={() => m.setManageOpen(false)}
        featureKey={FEATURE_KEY}
        templates={m.templates}
        prompt={m.prompt}
        chosenId={m.templateId}
        reload={m.loadTemplates}
        choose={m.chooseManaged}
      />
    </div>
  );
}
