// The gallery panel's in-page dialogs: folder name (create and rename), folder deletion, extra folders,
// import from an address, the prompt editor for a new generation, and the preview of a record.
import { useState } from 'react';
import DOMPurify from 'dompurify';
import { marked } from 'marked';
import { Button, Input, Modal, Spin, Typography } from 'antd';

export const FOLDER_NAME_FORBIDDEN = /[\\/:*?"<>|\r\n]/;
export const FOLDER_NAME_FORBIDDEN_TEXT = '文件夹名不能含 / \\ : * ? " < > |';

/** The refusal of a folder name, or null when it may be used. */
export function folderNameError(name: string, emptyText = '请输入文件夹名'): string | null {
  const trimmed = name.trim();
  if (!trimmed) return emptyText;
  if (FOLDER_NAME_FORBIDDEN.test(trimmed)) return FOLDER_NAME_FORBIDDEN_TEXT;
  return null;
}

export interface NameDialogProps {
  open: boolean;
  title: string;
  okText: string;
  placeholder: string;
  /** Lines above the input (the current name, for a rename). */
  intro?: string;
  hint?: string;
  initial?: string;
  /** Checks and runs; answers an error text to show in the dialog, or null when done. */
  onSubmit: (name: string) => Promise<string | null>;
  onCancel: () => void;
}

/** Shown only while open, so every opening starts from the initial name. */
export function NameDialog(props: NameDialogProps) {
  return props.open ? <OpenNameDialog {...props} /> : null;
}

function OpenNameDialog({
  title,
  okText,
  placeholder,
  intro,
  hint,
  initial = '',
  onSubmit,
  onCancel,
}: NameDialogProps) {
  const [name, setName] = useState(initial);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const submit = async () => {
    setBusy(true);
    try {
      setError(await onSubmit(name));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Modal
      open
      title={title}
      okText={okText}
      cancelText="取消"
      confirmLoading={busy}
      onOk={submit}
      onCancel={onCancel}
    >
      {intro && <p>{intro}</p>}
      <Input
        autoFocus
        value={name}
        maxLength={50}
        placeholder={placeholder}
        onChange={(e) => setName(e.target.value)}
        onPressEnter={submit}
      />
      {error && (
        <Typography.Text type="danger" data-testid="name-dialog-error">
          {error}
        </Typography.Text>
      )}
      {hint && <p style={{ color: '#999', marginTop: 8, fontSize: 12 }}>{hint}</p>}
    </Modal>
  );
}

export function PathManagerDialog({
  open,
  paths,
  onAdd,
  onRemove,
  onClose,
}: {
  open: boolean;
  paths: string[];
  onAdd: (path: string) => void;
  onRemove: (path: string) => void;
  onClose: () => void;
}) {
  const [text, setText] = useState('');
  const add = () => {
    const value = text.trim();
    if (!value) return;
    onAdd(value);
    setText('');
  };
  return (
    <Modal open={open} title="图库额外路径管理" width={500} footer={null} onCancel={onClose}>
      <div style={{ display: 'flex', gap: 8, marginBottom: 12 }}>
        <Input
          value={text}
          placeholder="输入绝对路径，如 /home/user/Pictures"
          onChange={(e) => setText(e.target.value)}
          onPressEnter={add}
        />
        <Button type="primary" onClick={add}>
          添加
        </Button>
      </div>
      {paths.length === 0 ? (
        <Typography.Text type="secondary">暂无额外路径，请添加图片目录的绝对路径。</Typography.Text>
      ) : (
        <div data-testid="extra-paths">
          {paths.map((p) => (
            <div
              key={p}
              style={{
                display: 'flex',
                alignItems: 'center',
                justifyContent: 'space-between',
                padding: '4px 0',
              }}
            >
              <Typography.Text>{p}</Typography.Text>
              <Button size="small" danger onClick={() => onRemove(p)}>
                删除
              </Button>
            </div>
          ))}
        </div>
      )}
    </Modal>
  );
}

interface UrlImportProps {
  open: boolean;
  onSubmit: (url: string) => void;
  onCancel: () => void;
}

/** Shown only while open, so every opening starts empty. */
export function UrlImportDialog(props: UrlImportProps) {
  return props.open ? <OpenUrlImportDialog {...props} /> : null;
}

function OpenUrlImportDialog({ onSubmit, onCancel }: UrlImportProps) {
  const [url, setUrl] = useState('');
  const submit = () => {
    if (url.trim()) onSubmit(url.trim());
  };
  return (
    <Modal open title="从 URL 导入" okText="导入" cancelText="取消" onOk={submit} onCancel={onCancel}>
      <p>请输入图片 URL：</p>
      <Input autoFocus value={url} onChange={(e) => setUrl(e.target.value)} onPressEnter={submit} />
    </Modal>
  );
}

export interface EditPromptState {
  name: string;
  loading: boolean;
  prompt: string;
  metadata: Record<string, unknown>;
}

export function EditPromptDialog({
  state,
  onChange,
  onSubmit,
  onCancel,
}: {
  state: EditPromptState | null;
  onChange: (prompt: string) => void;
  onSubmit: () => void;
  onCancel: () => void;
}) {
  const m = state?.metadata ?? {};
  const parts = [
    m.model ? ` | 模型: ${String(m.model)}` : '',
    m.size ? ` | ${String(m.size)}` : '',
    m.resolution ? ` | ${String(m.resolution)}` : '',
    m.aspect_ratio ? ` | ${String(m.aspect_ratio)}` : '',
  ].join('');
  return (
    <Modal
      open={!!state}
      title="编辑提示词 - 重新生成"
      width={600}
      okText="重新生成"
      cancelText="取消"
      onOk={onSubmit}
      onCancel={onCancel}
      destroyOnHidden
    >
      {state?.loading ? (
        <Spin description="正在读取PNG元数据...">
          <div style={{ height: 80 }} />
        </Spin>
      ) : (
        <>
          <p>
            {state?.name}
            {parts}
          </p>
          <Input.TextArea
            rows={8}
            value={state?.prompt}
            placeholder="输入新的提示词..."
            onChange={(e) => onChange(e.target.value)}
          />
          {m.ref_images ? (
            <p style={{ color: '#999', marginTop: 8 }}>参考图: {String(m.ref_images).slice(0, 100)}...</p>
          ) : null}
        </>
      )}
    </Modal>
  );
}

/** Markdown as HTML with everything that could run removed. */
export function renderMarkdown(text: string): string {
  return DOMPurify.sanitize(marked.parse(text, { async: false }) as string);
}

export interface PreviewState {
  name: string;
  url?: string;
  mediaType?: string;
  markdown?: string;
  /** A plain-text document, shown as it is. */
  text?: string;
}

export function PreviewDialog({ preview, onClose }: { preview: PreviewState | null; onClose: () => void }) {
  return (
    <Modal
      open={!!preview}
      title={preview?.name || '媒体预览'}
      width="90%"
      style={{ top: 20 }}
      footer={null}
      onCancel={onClose}
      destroyOnHidden
    >
      {preview?.markdown !== undefined ? (
        <div
          data-testid="markdown-preview"
          className="markdown-body"
          dangerouslySetInnerHTML={{ __html: renderMarkdown(preview.markdown) }}
        />
      ) : preview?.text !== undefined ? (
        <pre data-testid="text-preview" style={{ whiteSpace: 'pre-wrap', fontFamily: 'inherit' }}>
          {preview.text}
        </pre>
      ) : preview?.mediaType === 'audio' ? (
        <audio src={preview.url} controls autoPlay style={{ width: '100%' }} />
      ) : preview?.mediaType === 'video' ? (
        <video src={preview.url} controls autoPlay style={{ width: '100%', maxHeight: '80vh' }} />
      ) : preview ? (
        <img
          data-testid="preview-image"
          src={preview.url}
          alt={preview.name}
          style={{ maxWidth: '100%', maxHeight: '80vh', display: 'block', margin: '0 auto' }}
        />
      ) : null}
    </Modal>
  );
}
