// The image picker of the result-list pages (product scenes, try-on): a grid of square thumbnails, each with
// a preview button in the middle, a replace button at the bottom left and a "×" that removes it; thumbnails
// are dragged onto one another to reorder; a "+" tile (while below the page's maximum) opens the file chooser
// or takes a dropped file. The pages differ only in their limits, texts and what they do with a chosen file.
import { useRef, useState, type CSSProperties, type DragEvent } from 'react';
import { Modal } from 'antd';
import { EyeOutlined, PlusOutlined, SwapOutlined } from '@ant-design/icons';
import { pageMessage } from './pageMessage';

export interface ImageGridProps {
  images: readonly string[];
  maxCount: number;
  /** A new file for the end of the list (only image files reach it). */
  onAdd: (file: File) => void;
  onRemove: (index: number) => void;
  onReplace: (index: number, file: File) => void;
  onReorder: (from: number, to: number) => void;
  /** The text shown when a file would go beyond the maximum. */
  limitText: string;
  /** The text for a dropped file that is not an image; such files are ignored silently without it. */
  rejectText?: string;
  addText?: string;
  tileStyle?: CSSProperties;
  columns?: number;
  testId?: string;
}

const isImage = (f: File) => f.type.startsWith('image/');

export function ImageGrid(props: ImageGridProps) {
  const message = pageMessage;
  const { images, maxCount, columns = 4 } = props;
  const addInput = useRef<HTMLInputElement>(null);
  const replaceInput = useRef<HTMLInputElement>(null);
  const replaceAt = useRef(-1);
  const dragFrom = useRef(-1);
  const [preview, setPreview] = useState<string | null>(null);

  const addFiles = (files: File[]) => {
    let room = maxCount - images.length;
    for (const file of files) {
      if (!isImage(file)) {
        if (props.rejectText) message.warning(props.rejectText);
        continue;
      }
      if (room <= 0) {
        message.warning(props.limitText);
        return;
      }
      room -= 1;
      props.onAdd(file);
    }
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

  return (
    <div
      data-testid={props.testId}
      style={{ display: 'grid', gridTemplateColumns: `repeat(${columns}, 1fr)`, gap: 8 }}
    >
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
            if (from >= 0 && from !== i) props.onReorder(from, i);
          }}
        >
          <img src={url} alt="" style={{ width: '100%', height: '100%', objectFit: 'cover' }} />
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
              replaceInput.current?.click();
            }}
          >
            <SwapOutlined />
          </button>
          <button
            type="button"
            aria-label="删除"
            style={{ ...small, top: 4, right: 4 }}
            onClick={() => props.onRemove(i)}
          >
            ×
          </button>
        </div>
      ))}
      {images.length < maxCount && (
        <div
          data-testid="grid-add"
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
          onClick={() => addInput.current?.click()}
          onDragOver={(e) => e.preventDefault()}
          onDrop={(e: DragEvent) => {
            e.preventDefault();
            addFiles([...(e.dataTransfer?.files ?? [])]);
          }}
        >
          <PlusOutlined />
          {props.addText && <span style={{ marginTop: 4 }}>{props.addText}</span>}
        </div>
      )}
      <input
        ref={addInput}
        type="file"
        accept="image/*"
        multiple
        hidden
        data-testid="grid-file"
        onChange={(e) => {
          addFiles([...(e.target.files ?? [])]);
          e.target.value = '';
        }}
      />
      <input
        ref={replaceInput}
        type="file"
        accept="image/*"
        hidden
        onChange={(e) => {
          const file = e.target.files?.[0];
          e.target.value = '';
          if (file && replaceAt.current >= 0) {
            if (isImage(file)) props.onReplace(replaceAt.current, file);
            else if (props.rejectText) message.warning(props.rejectText);
          }
          replaceAt.current = -1;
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

/** The list with the entry at `from` moved to `to`. */
export function moveItem<T>(list: readonly T[], from: number, to: number): T[] {
  const out = [...list];
  const [item] = out.splice(from, 1);
  out.splice(to, 0, item);
  return out;
}
