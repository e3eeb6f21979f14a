// The parts a result-list page is drawn from: its layout (title buttons, no materials section), the grid of
// its cards or the text shown while there are none, a card with its picture and title line, the card's
// three buttons, and the model chooser and labelled choices of the page's controls.
import type { CSSProperties, MouseEvent, ReactNode } from 'react';
import { Button, Select, Space, Tag, type SelectProps } from 'antd';
import { CheckCircleFilled } from '@ant-design/icons';
import { ModelSelect, type ModelSelectProps } from '@kit/controls';
import { EcommerceLayout } from '@kit/layout';
import { TitleButtons } from './ResultDialogs';
import { ResultPicture } from './ResultPicture';

/** The page's layout: its title with the refresh and help buttons, controls, results and gallery. */
export function ResultListLayout(props: {
  title: string;
  refreshTip: string;
  onRefresh: () => void;
  onHelp: () => void;
  operation: ReactNode;
  results: ReactNode;
  gallery: ReactNode;
}) {
  return (
    <EcommerceLayout
      title={props.title}
      titleExtra={
        <TitleButtons refreshTip={props.refreshTip} onRefresh={props.onRefresh} onHelp={props.onHelp} />
      }
      hideMaterialsSection
      operationPanel={props.operation}
      previewPanel={props.results}
      galleryPanel={props.gallery}
    />
  );
}

/** The cards in a grid (`columns` is its CSS template), or the page's text while there are none. */
export function ResultGrid(props: { count: number; empty: string; columns: string; children: ReactNode }) {
  return props.count === 0 ? (
    <div style={{ color: '#999' }}>{props.empty}</div>
  ) : (
    <div style={{ display: 'grid', gridTemplateColumns: props.columns, gap: 10 }}>{props.children}</div>
  );
}

/**
 * One task's card: a click opens the large view, the context menu the card's menu; the picture, then the
 * title with a tick once it succeeded and "未保存" while its picture is not saved, then what the page adds.
 */
export function ResultCard(props: {
  testId: string;
  status: string;
  url: string;
  ratio: string;
  failure: string;
  failureStyle?: CSSProperties;
  title: ReactNode;
  titleTestId?: string;
  saved: boolean;
  onOpen: () => void;
  onMenu: (e: MouseEvent) => void;
  children?: ReactNode;
}) {
  const done = props.status === 'success';
  return (
    <div
      data-testid={props.testId}
      data-status={props.status}
      onClick={props.onOpen}
      onDoubleClick={props.onOpen}
      onContextMenu={props.onMenu}
      style={{ border: '1px solid #eee', borderRadius: 8, padding: 6 }}
    >
      <ResultPicture
        status={props.status}
        url={props.url}
        ratio={props.ratio}
        failure={props.failure}
        failureStyle={props.failureStyle}
        tip
      />
      <div data-testid={props.titleTestId} style={{ fontSize: 12, marginTop: 4 }}>
        {props.title}
        {done && <CheckCircleFilled style={{ color: '#52c41a', marginLeft: 4 }} />}
        {done && !props.saved && <Tag style={{ marginLeft: 4 }}>未保存</Tag>}
      </div>
      {props.children}
    </div>
  );
}

/** A card's buttons: regenerate it, edit its prompt, copy its prompt (a click on them stays off the card). */
export function CardActions(props: {
  onRegenerate: () => void;
  onEdit: () => void;
  onCopy: () => void;
  style?: CSSProperties;
}) {
  return (
    <Space size={4} style={props.style} onClick={(e) => e.stopPropagation()}>
      <Button size="small" onClick={props.onRegenerate}>
        重生成
      </Button>
      <Button size="small" onClick={props.onEdit}>
        编辑
      </Button>
      <Button size="small" onClick={props.onCopy}>
        复制
      </Button>
    </Space>
  );
}

/** A model chooser over the page's chosen model (a model id, '' for none). */
export function PageModelSelect(
  props: Omit<ModelSelectProps, 'value' | 'onChange'> & { value: string; onChange: (value: string) => void },
) {
  const { value, onChange, ...rest } = props;
  return <ModelSelect {...rest} value={value || undefined} onChange={(v) => onChange(v ?? '')} />;
}

/** A small choice under its label, as wide as its column. */
export function LabelledSelect<V>({
  label,
  labelStyle,
  ...select
}: SelectProps<V> & { label: string; labelStyle: CSSProperties }) {
  return (
    <label style={labelStyle}>
      {label}
      <Select<V> size="small" style={{ width: '100%' }} {...select} />
    </label>
  );
}
