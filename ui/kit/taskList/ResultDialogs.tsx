// The frame of a result-list page: the refresh and help buttons of its title, and its dialogs (the result
// card's context menu, the large view of a result, the prompt editor that regenerates one card, the help).
import type { ReactNode } from 'react';
import { Button, Input, Modal, Space, Tooltip } from 'antd';
import { QuestionCircleOutlined, ReloadOutlined } from '@ant-design/icons';
import { PointerMenu } from '@media/gallery/PointerMenu';
import { pageMessage } from './pageMessage';
import type { ResultDialogState } from './useResultDialogs';

export type { PromptEdit } from './useResultDialogs';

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
  dialogs: ResultDialogState<T>;
  /** The large view of a result: its dialog title and address. */
  previewOf: (task: T) => { title: string; url: string };
  /** What the large view shows below the picture (a page's version buttons). */
  previewFooter?: (task: T) => ReactNode;
  /** The dialog of the prompt being edited is titled "编辑提示词 - " and this. */
  editTitle: string;
  /** A page's own editor: its whole title, its confirm text, rows and width. */
  editor?: { title?: string; okText?: string; rows?: number; width?: number };
  /** The editor's placeholder (null: none). */
  editPlaceholder?: string | null;
  /** Regenerates the edited card with its new prompt (never an empty one). */
  onRegenerate: (task: T, text: string) => void;
  helpWidth: number;
  /** The help as plain text, or as the page renders it. */
  helpText?: string;
  helpBody?: ReactNode;
}) {
  const { dialogs } = props;
  const { editing, setEditing } = dialogs;
  const editor = props.editor ?? {};
  const preview = dialogs.preview === null ? null : props.previewOf(dialogs.preview);
  const placeholder =
    props.editPlaceholder === undefined ? '编辑当前图提示词，确认后仅重生成这一张' : props.editPlaceholder;
  return (
    <>
      <PointerMenu state={dialogs.menu} onClose={dialogs.closeMenu} />
      <Modal
        open={preview !== null}
        title={preview?.title ?? '查看大图'}
        width={900}
        footer={null}
        onCancel={() => dialogs.setPreview(null)}
        destroyOnHidden
      >
        {preview && <img src={preview.url} alt="" style={{ width: '100%' }} />}
        {dialogs.preview !== null && props.previewFooter?.(dialogs.preview)}
      </Modal>
      <Modal
        open={editing !== null}
        title={editor.title ?? '编辑提示词 - ' + props.editTitle}
        width={editor.width ?? 760}
        okText={editor.okText ?? '确认重生成'}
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
          rows={editor.rows ?? 12}
          value={editing?.text ?? ''}
          placeholder={placeholder ?? undefined}
          onChange={(e) => setEditing((cur) => (cur ? { ...cur, text: e.target.value } : cur))}
        />
      </Modal>
      <Modal
        open={dialogs.helpOpen}
        title="帮助"
        width={props.helpWidth}
        footer={null}
        onCancel={dialogs.closeHelp}
      >
        {props.helpBody ?? (
          <pre style={{ whiteSpace: 'pre-wrap', fontFamily: 'inherit' }}>{props.helpText}</pre>
        )}
      </Modal>
    </>
  );
}
