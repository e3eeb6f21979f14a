// The frame of a result-list page: the refresh and help buttons of its title, and its dialogs (the result
// card's context menu, the large view of a result, the prompt editor that regenerates one card, the help).
import type { Dispatch, SetStateAction } from 'react';
import { Button, Input, Modal, Space, Tooltip } from 'antd';
import { QuestionCircleOutlined, ReloadOutlined } from '@ant-design/icons';
import { PointerMenu, type PointerMenuState } from '@media/gallery/PointerMenu';
import { pageMessage } from './pageMessage';

export interface PromptEdit<T> {
  task: T;
  text: string;
}

/** The title's buttons: refresh (its tip is also its label) and help. */
export function TitleButtons(props: { refreshTip: string; onRefresh: () => void; onHelp: () => void }) {
  return (
    <Space>
      <Tooltip title={props.refreshTip}>
        <Button
          size="small"
          icon={<ReloadOutlined />}
          aria-label={props.refreshTip}
          onClick={props.onRefresh}
        />
      </Tooltip>
      <Tooltip title="查看帮助">
        <Button size="small" icon={<QuestionCircleOutlined />} aria-label="查看帮助" onClick={props.onHelp} />
      </Tooltip>
    </Space>
  );
}

export function ResultDialogs<T>(props: {
  menu: PointerMenuState | null;
  onMenuClose: () => void;
  /** The result shown large, with its dialog title; null when none is. */
  preview: { title: string; url: string } | null;
  onPreviewClose: () => void;
  /** The card whose prompt is being edited; its dialog is titled "编辑提示词 - " and `editTitle`. */
  editing: PromptEdit<T> | null;
  editTitle: string;
  setEditing: Dispatch<SetStateAction<PromptEdit<T> | null>>;
  /** Regenerates the edited card with its new prompt (never an empty one). */
  onRegenerate: (task: T, text: string) => void;
  helpOpen: boolean;
  helpWidth: number;
  helpText: string;
  onHelpClose: () => void;
}) {
  const { editing, setEditing } = props;
  return (
    <>
      <PointerMenu state={props.menu} onClose={props.onMenuClose} />
      <Modal
        open={props.preview !== null}
        title={props.preview?.title ?? '查看大图'}
        width={900}
        footer={null}
        onCancel={props.onPreviewClose}
        destroyOnHidden
      >
        {props.preview && <img src={props.preview.url} alt="" style={{ width: '100%' }} />}
      </Modal>
      <Modal
        open={editing !== null}
        title={'编辑提示词 - ' + props.editTitle}
        width={760}
        okText="确认重生成"
        onCancel={() => setEditing(null)}
        onOk={() => {
          if (!editing) return;
          if (!editing.text.trim()) return void pageMessage.warning('提示词不能为空');
          const { task, text } = editing;
          setEditing(null);
          props.onRegenerate(task, text);
        }}
        destroyOnHidden
      >
        <Input.TextArea
          rows={12}
          value={editing?.text ?? ''}
          placeholder="编辑当前图提示词，确认后仅重生成这一张"
          onChange={(e) => setEditing((cur) => (cur ? { ...cur, text: e.target.value } : cur))}
        />
      </Modal>
      <Modal
        open={props.helpOpen}
        title="帮助"
        width={props.helpWidth}
        footer={null}
        onCancel={props.onHelpClose}
      >
        <pre style={{ whiteSpace: 'pre-wrap', fontFamily: 'inherit' }}>{props.helpText}</pre>
      </Modal>
    </>
  );
}
