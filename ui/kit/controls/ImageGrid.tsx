// The picture picker of the production pages (set pages, product scenes, try-on): an optional title over a
// grid of square thumbnails, each with a preview button in the middle, a replace button at the bottom left
// and a "×" that removes it; thumbnails are dragged onto one another to reorder; a "+" tile (while below the
// maximum) opens the file chooser or takes a dropped file and shows a busy sign while a file is prepared.
// The pages differ in their limits and texts and in what they turn a chosen file into.
import { useRef, useState, type CSSProperties, type DragEvent } from 'react';
import { Modal, Spin } from 'antd';
import { EyeOutlined, PlusOutlined, SwapOutlined } from '@ant-design/icons';
import { showToast } from '@core/tasks/taskToast';

/** What changed the list: files added at its end, one replaced or removed, or one moved. */
export type ImageGridChange =
  | { kind: 'add'; added: string[] }
  | { kind: 'replace'; index: number }
  | { kind: 'remove'; index: number }
  | { kind: 'move'; from: number; to: number };

export interface ImageGridProps {
  images: readonly string[];
  max: number;
  /** Turns a chosen file into the address the list keeps; null when the page has said why it cannot. */
  prepare: (file: File) => Promise<string | null | undefined>;
  onChange: (images: string[], change: ImageGridChange) => void;
  /** More pictures than room (default: the warning "最多 N 张图片"). */
  onTooMany?: (max: number) => void;
  /** Why a file is not taken ('' refuses it without a word), or null when it may be one (default: refusalOf). */
  refusal?: (file: File) => string | null;
  title?: string;
  addText?: string;
  tileStyle?: CSSProperties;
  columns?: number;
  /** How a thumbnail fills its square: cropped (default) or the whole picture. */
  fit?: 'cover' | 'contain';
  /** The grid's test id; its file input, "+" tile and busy sign carry it with "-input", "-add", "-busy". */
  testId?: string;
}

const tooMany = (max: number) => showToast('warning', `最多 ${max} 张图片`);

/** Why a file is not taken as a picture, or null when it may be one. */
export function refusalOf(file: File): string | null {
  if (!file.type.startsWith('image/')) return `「${file.name}」不是图片文件，未添加`;
  if (file.size === 0) return `「${file.name}」是空文件，未添加`;
  return null;
}

/** A refusal of every file that is not an image, with one text (or none). */
export const onlyImages =
  (text = '') =>
  (file: File): string | null =>
    file.type.startsWith('image/') ? null : text;

/** The list with the entry at `from` moved to `to`. */
export function moveItem<T>(list: readonly T[], from: number, to: number): T[] {
  const out = [...list];
  const [item] = out.splice(from, 1);
  out.splice(to, 0, item);
  return out;
}

const small: CSSProperties = {
  position: 'absolute',
  border: 'none',
  borderRadius: 4,
  background: 'rgba(0,0,0,0.55)',
  color: '#fff',
  cursor: 'pointer',
  fontSize: 12,
  lineHeight: '18px',
  padding: '0 5px',
};

export function ImageGrid(props: ImageGridProps) {
  const { images, max, prepare, onChange, onTooMany = tooMany, refusal = refusalOf, testId } = props;
  const columns = props.columns ?? 4;
  const input = useRef<HTMLInputElement>(null);
  const replaceAt = useRef<number | null>(null);
  const dragFrom = useRef(-1);
  const [preview, setPreview] = useState<string | null>(null);
  const [preparing, setPreparing] = useState(0);
  const part = (name: string, plain?: string) => (testId ? `${testId}-${name}` : plain);

  /** A file turned into its stored address; a file that cannot be read says why. */
  const take = async (file: File): Promise<string | null> => {
    setPreparing((n) => n + 1);
    try {
      return (await prepare(file)) || null;
    } catch (e) {
      showToast('error', `「${file.name}」无法读取为图片：${(e as Error)?.message || '未知错误'}`);
      return null;
    } finally {
      setPreparing((n) => n - 1);
    }
  };

  const addFiles = async (files: File[]) => {
    const at = replaceAt.current;
    replaceAt.current = null;
    const pictures: File[] = [];
    for (const f of files) {
      const why = refusal(f);
      if (why === null) pictures.push(f);
      else if (why) showToast('warning', why);
    }
    if (at !== null) {
      const url = pictures[0] ? await take(pictures[0]) : null;
      if (url)
        onChange(
          images.map((u, i) => (i === at ? url : u)),
          { kind: 'replace', index: at },
        );
      return;
    }
    const room = max - images.length;
    if (pictures.length > room) onTooMany(max);
    const urls: string[] = [];
    for (const f of pictures.slice(0, Math.max(0, room))) {
      const url = await take(f);
      if (url) urls.push(url);
    }
    if (urls.length) onChange([...images, ...urls], { kind: 'add', added: urls });
  };

  const tile: CSSProperties = {
    position: 'relative',
    aspectRatio: '1 / 1',
    borderRadius: 6,
    overflow: 'hidden',
    border: '1px solid #e5e5e5',
    background: '#fafafa',
    ...props.tileStyle,
  };

  return (
    <div data-testid={testId}>
      {props.title && <div style={{ fontWeight: 500, margin: '8px 0 4px' }}>{props.title}</div>}
      <div style={{ display: 'grid', gridTemplateColumns: `repeat(${columns}, 1fr)`, gap: 8 }}>
        {images.map((url, i) => (
          <div
            key={url + '#' + i}
            data-testid="grid-image"
            style={tile}
            draggable
            onDragStart={() => (dragFrom.current = i)}
            onDragOver={(e) => e.preventDefault()}
            onDrop={(e: DragEvent) => {
              e.preventDefault();
              const from = dragFrom.current;
              dragFrom.current = -1;
              if (from >= 0 && from !== i) onChange(moveItem(images, from, i), { kind: 'move', from, to: i });
            }}
          >
            <img
              src={url}
              alt=""
              style={{ width: '100%', height: '100%', objectFit: props.fit ?? 'cover' }}
            />
            <button
              type="button"
              aria-label="预览"
              style={{ ...small, top: '50%', left: '50%', transform: 'translate(-50%, -50%)' }}
              onClick={() => setPreview(url)}
            >
              <EyeOutlined />
            </button>
            <button
              type="button"
              aria-label="替换"
              style={{ ...small, bottom: 4, left: 4 }}
              onClick={() => {
                replaceAt.current = i;
                input.current?.click();
              }}
            >
              <SwapOutlined />
            </button>
            <button
              type="button"
              aria-label="删除"
              style={{ ...small, top: 4, right: 4 }}
              onClick={() =>
                onChange(
                  images.filter((_, j) => j !== i),
                  { kind: 'remove', index: i },
                )
              }
            >
              ×
            </button>
          </div>
        ))}
        {images.length < max && (
          <div
            data-testid={part('add', 'grid-add')}
            role="button"
            tabIndex={0}
            style={{
              ...tile,
              display: 'flex',
              flexDirection: 'column',
              alignItems: 'center',
              justifyContent: 'center',
              cursor: 'pointer',
              border: '1px dashed #d9d9d9',
              color: '#999',
              fontSize: 12,
            }}
            onClick={() => {
              replaceAt.current = null;
              input.current?.click();
            }}
            onDragOver={(e) => e.preventDefault()}
            onDrop={(e: DragEvent) => {
              e.preventDefault();
              replaceAt.current = null;
              void addFiles([...(e.dataTransfer?.files ?? [])]);
            }}
          >
            {preparing > 0 ? (
              <span data-testid={part('busy')}>
                <Spin size="small" /> 处理中
              </span>
            ) : (
              <>
                <PlusOutlined />
                {props.addText && <span style={{ marginTop: 4 }}>{props.addText}</span>}
              </>
            )}
          </div>
        )}
      </div>
      <input
        ref={input}
        type="file"
        accept="image/*"
        multiple
        hidden
        data-testid={part('input', 'grid-file')}
        onChange={(e) => {
          const files = [...(e.target.files ?? [])];
          e.target.value = '';
          void addFiles(files);
        }}
      />
      <Modal
        open={preview !== null}
        footer={null}
        width={800}
        onCancel={() => setPreview(null)}
        destroyOnHidden
      >
        {preview && <img src={preview} alt="" style={{ width: '100%' }} />}
      </Modal>
    </div>
  );
}
