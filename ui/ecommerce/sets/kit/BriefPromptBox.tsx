// The prompt box of the brief set pages: a chooser of the enabled items and one text area that edits the
// chosen item's brief (after an analysis) or the page's supplementary prompt, applied through a draft.
import { Input, Select } from 'antd';

export interface PromptDraft {
  draft: string;
  type: (text: string) => void;
  flush: () => void;
}

export function BriefPromptBox({
  hasAnalysis,
  activeKey,
  items,
  onChoose,
  draft,
}: {
  hasAnalysis: boolean;
  activeKey: string;
  /** The enabled items, in order. */
  items: ReadonlyArray<{ key: string; uiLabel: string }>;
  onChoose: (key: string) => void;
  draft: PromptDraft;
}) {
  return (
    <div>
      <div>提示词</div>
      <Select
        style={{ width: '100%' }}
        data-testid="structure-item"
        disabled={!hasAnalysis}
        placeholder={hasAnalysis ? '选择结构项' : '请先点击AI分析'}
        allowClear
        value={activeKey || undefined}
        options={items.map((i) => ({ value: i.key, label: i.uiLabel }))}
        onChange={(v) => onChoose(v ?? '')}
      />
      <Input.TextArea
        data-testid="prompt-box"
        style={{ aspectRatio: '16 / 6', marginTop: 4 }}
        value={draft.draft}
        placeholder={
          activeKey && hasAnalysis
            ? '编辑当前结构项的消费目标、视觉焦点、构图建议和避让项...（输入停顿自动保存到结构化数据，Ctrl+Enter 立即保存并离开）'
            : '高优先级输入补充提示词，250字以内，用于指定 禁止项/商品名称/核心竞争力/尺寸功率等物理参数/模特DNA等（可用"模特种族=东亚"、"性别=女性"、"年龄=25岁"、"发型=长发"等自然语言控制）...（输入停顿自动保存）'
        }
        onChange={(e) => draft.type(e.target.value)}
        onBlur={draft.flush}
        onKeyDown={(e) => {
          if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
            e.preventDefault();
            draft.flush();
          }
        }}
      />
    </div>
  );
}
