// The batch white-background page "白底图": up to twelve product photos, one white-background task each, all
// submitted together; every result is saved into the materials folder "白底图" as it arrives.
import { Button, Input, Space, Tag } from 'antd';
import { CheckCircleFilled, CloseCircleFilled } from '@ant-design/icons';
import { formatCostShort } from '@core/catalogue/costEstimator';
import { PromptTemplateSelector } from '@kit/drawing';
import { ImageGrid, onlyImages } from '@kit/controls/ImageGrid';
import { pageMessage as message } from '@kit/taskList/pageMessage';
import { CardActions, ResultGrid } from '@kit/taskList/ResultCards';
import { SavedResultPage } from '@kit/taskList/SavedResultPage';
import { ResultPicture } from '@kit/taskList/ResultPicture';
import { copyPrompt } from '@kit/taskList/resultActions';
import { WHITE_BG_MATERIAL, WHITE_BG_TEMPLATE_KEY } from '@kit/tools/whiteBg/whiteBgModel';
import { useWhiteBgPage } from './useWhiteBgPage';
import { MAX_SOURCES, WHITE_BG_FOLDER } from './whiteBgTasks';
import { WHITE_BG_GUIDE } from './whiteBgGuide';

export default function WhiteBgPage() {
  const page = useWhiteBgPage();
  const { tasks, sources, instruction, templates, one, total, dialogs } = page;

  const successes = tasks.filter((t) => t.status === 'success').length;
  const failures = tasks.filter((t) => t.status === 'failed').length;
  const running = tasks.filter((t) => t.status === 'queued' || t.status === 'running').length;
  const totalLabel = total > 0 ? total + ' 翎币' : '? 翎币';

  const operation = (
    <div data-testid="whitebg-operation">
      <div>{'待处理商品图（' + sources.length + '/' + MAX_SOURCES + '）'}</div>
      <div style={{ color: '#999', fontSize: 12 }}>点击 / 拖拽上传，或图库右键发送</div>
      <div data-testid="whitebg-sources">
        <ImageGrid
          images={sources}
          max={MAX_SOURCES}
          onTooMany={() => message.warning('最多 ' + MAX_SOURCES + ' 张待处理图')}
          refusal={onlyImages('只能上传图片文件')}
          prepare={page.prepareSource}
          onChange={page.setSources}
        />
      </div>
      <div style={{ marginTop: 12 }}>输入提示词</div>
      <div style={{ color: '#999', fontSize: 12 }}>
        可留空（套模板白底图）；「提取xx」只保留指定物体；其它文字作为补充要求叠加到模板
      </div>
      <Input.TextArea
        data-testid="whitebg-instruction"
        rows={5}
        value={instruction}
        placeholder="可留空：按模板生成白底图；输入「提取xx」只保留指定物体（如：提取水杯）；或写补充要求叠加到模板（如：保持红色）"
        onChange={(e) => page.setInstruction(e.target.value)}
      />
      <div style={{ marginTop: 12 }}>
        <div>提示词模板</div>
        <PromptTemplateSelector
          featureKey={WHITE_BG_TEMPLATE_KEY}
          templates={templates}
          selectedTemplateId={page.templateId}
          prompt={page.templateContent}
          onPromptChange={page.setTemplateContent}
          onTemplateChange={page.chooseTemplate}
          onTemplatesChanged={page.reloadTemplates}
          textareaPlaceholder="模板内容（可编辑 / 保存为模板）"
          collapsible
          defaultCollapsed
        />
      </div>
      <div style={{ marginTop: 12 }}>
        {one.total > 0 ? (
          <div data-testid="whitebg-estimate">
            {'预估消耗：' +
              total +
              ' 翎币（' +
              formatCostShort(one.total, one.free) +
              '/张 × ' +
              sources.length +
              '张）'}
          </div>
        ) : (
          <div>预算估算中…</div>
        )}
        <Button type="primary" block loading={page.submitting} onClick={() => void page.generate()}>
          {'生成白底图（' + totalLabel + '）'}
        </Button>
      </div>
    </div>
  );

  const results = (
    <div data-testid="whitebg-results">
      <Space style={{ marginBottom: 8 }}>
        <strong>生成结果</strong>
        <Tag color="green">{successes + ' 成功'}</Tag>
        <Tag color="red">{failures + ' 失败'}</Tag>
        <Tag color="blue">{running + ' 生成中'}</Tag>
      </Space>
      <ResultGrid
        count={tasks.length}
        empty="添加待处理图后点击生成，结果会逐张显示在这里"
        columns="repeat(3, 1fr)"
      >
        {tasks.map((task) => {
          const url = page.shownUrl(task);
          const open = () => url && dialogs.setPreview(task);
          return (
            <div
              key={task.id}
              data-testid="whitebg-card"
              data-status={task.status}
              onContextMenu={(e) => page.openMenu(e, task)}
              style={{ border: '1px solid #eee', borderRadius: 8, padding: 6 }}
            >
              <div style={{ fontSize: 12, display: 'flex', gap: 4, alignItems: 'center' }}>
                <span style={{ flex: 1, overflow: 'hidden', textOverflow: 'ellipsis' }}>
                  {task.sourceName}
                </span>
                {task.status === 'success' && !task.localPath && <Tag>未保存</Tag>}
                {task.status === 'success' && <CheckCircleFilled style={{ color: '#52c41a' }} />}
                {task.status === 'failed' && <CloseCircleFilled style={{ color: '#ff4d4f' }} />}
              </div>
              <ResultPicture
                status={task.status}
                url={url}
                ratio="1 / 1"
                fit="contain"
                failure={task.error || '生成失败'}
                onOpen={open}
              />
              {task.status === 'success' && task.error && (
                <div style={{ fontSize: 12, color: '#999' }}>{task.error}</div>
              )}
              <CardActions
                style={{ marginTop: 4 }}
                onRegenerate={() => void page.submitOne(task, page.promptNow())}
                onEdit={() => dialogs.edit(task, task.prompt)}
                onCopy={() => copyPrompt(task.prompt)}
              />
            </div>
          );
        })}
      </ResultGrid>
    </div>
  );

  return (
    <SavedResultPage
      page={page}
      title="白底图"
      refreshTip="刷新页面"
      operation={operation}
      results={results}
      gallery={{
        folder: WHITE_BG_FOLDER,
        tab: 'materials',
        category: WHITE_BG_MATERIAL,
        onSendToReference: page.sendToSources,
      }}
      titleOf={(t) => t.sourceName}
      onRegenerate={(task, text) => void page.submitOne(task, text)}
      helpWidth={600}
      helpText={WHITE_BG_GUIDE}
    />
  );
}
