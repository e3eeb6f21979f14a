// Pieces the two image placeholder pages share: the page frame (title with its refresh and help icons, tips,
// panels and the help dialog), the page's run (busy state, pretended wait, help and result stamp, kept in
// page memory with the page's own fields), the run's status tags, the tile that adds a picture, the grid of
// choice buttons, the settings block that ends the operation panel, the note that marks a shown result as an
// example with the save into the works, and a real download of the shown picture.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { Button, Card, Select, Slider, Space, Tag, Tooltip } from 'antd';
import { PlusOutlined } from '@ant-design/icons';
import { placeholderResultName } from '@core/shop/fileNames';
import { pageReset, usePageMemory, type PageMemoryFields } from '@core/shop/usePageMemory';
import { RefreshHelpIcons } from '@kit/controls/RefreshHelpIcons';
import { downloadFile } from '@media/fileSystem';
import { EcommerceLayout } from '@kit/layout';
import { GuideDialog } from '@kit/tools/GuideText';
import { SaveToWorksButton } from '@kit/tools/toolParts';
import { saveBlob } from '../results/resultsZip';
import { PRETEND_MS, type Choice } from './placeholderModel';

export function PageTitle({
  title,
  refreshTip,
  onRefresh,
  onHelp,
}: {
  title: string;
  refreshTip: string;
  onRefresh: () => void;
  onHelp: () => void;
}) {
  return (
    <span style={{ display: 'inline-flex', alignItems: 'center', gap: 8 }}>
      {title}
      <RefreshHelpIcons
        refreshTip={refreshTip}
        onRefresh={onRefresh}
        onHelp={onHelp}
        refreshTestId="placeholder-refresh"
        helpTestId="placeholder-help"
        iconStyle={{ fontSize: 16 }}
      />
    </span>
  );
}

export function HelpDialog({ open, guide, onClose }: { open: boolean; guide: string; onClose: () => void }) {
  return <GuideDialog open={open} text={guide} onClose={onClose} />;
}

/** The frame of a placeholder page: its title bar, tips, panels and help dialog. */
export function PlaceholderFrame(props: {
  title: string;
  refreshTip: string;
  description: string;
  tips: ReadonlyArray<[string, string]>;
  guide: string;
  helpOpen: boolean;
  onHelpOpen: (open: boolean) => void;
  onReset: () => void;
  status: ReactNode;
  operation: ReactNode;
  preview: ReactNode;
  gallery: ReactNode;
}) {
  return (
    <>
      <EcommerceLayout
        title={
          <PageTitle
            title={props.title}
            refreshTip={props.refreshTip}
            onRefresh={props.onReset}
            onHelp={() => props.onHelpOpen(true)}
          />
        }
        description={props.description}
        featureTag={props.title}
        tutorialPanel={
          <Card size="small" title="使用提示">
            {props.tips.map(([t, d]) => (
              <div key={t}>
                <b>{t}</b> <span style={{ color: '#999' }}>{d}</span>
              </div>
            ))}
          </Card>
        }
        statusBar={props.status}
        operationPanel={props.operation}
        previewPanel={props.preview}
        galleryPanel={props.gallery}
      />
      <HelpDialog open={props.helpOpen} guide={props.guide} onClose={() => props.onHelpOpen(false)} />
    </>
  );
}

/**
 * The pretended work: `start` marks the page busy and, after the wait, runs `done` and ends the busy state;
 * `cancel` drops a wait under way. A wait cut short by leaving the page leaves no busy state behind, and a
 * busy state restored from page memory without a wait is ended at once.
 */
export function usePretendWait(generating: boolean, setGenerating: (busy: boolean) => void) {
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);
  useEffect(() => {
    if (generating && !timer.current) setGenerating(false);
    // only once, for a busy state restored from page memory
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return {
    start(done: () => void) {
      setGenerating(true);
      timer.current = setTimeout(() => {
        timer.current = null;
        done();
        setGenerating(false);
      }, PRETEND_MS);
    },
    cancel() {
      if (timer.current) clearTimeout(timer.current);
      timer.current = null;
    },
  };
}

/**
 * The run of a placeholder page: its busy state (kept in page memory with the page's `fields`), the
 * pretended wait, the help dialog and the stamp of the shown result's name. `reset` ends a wait under way,
 * closes the help and clears the page memory; the page resets its own fields beside it.
 */
export function usePlaceholderRun(pageKey: string, fields: PageMemoryFields) {
  const [generating, setGenerating] = useState(false);
  const [helpOpen, setHelpOpen] = useState(false);
  const [stamp, setStamp] = useState(() => Date.now());
  usePageMemory(pageKey, { ...fields, generating: [generating, setGenerating] }, { clearOnReset: 'all' });
  const wait = usePretendWait(generating, setGenerating);
  return {
    generating,
    helpOpen,
    setHelpOpen,
    stamp,
    /** Shows the busy state, and after the wait runs `done` with a new result stamp. */
    start(done: () => void) {
      wait.start(() => {
        done();
        setStamp(Date.now());
      });
    },
    reset() {
      wait.cancel();
      setGenerating(false);
      setHelpOpen(false);
      pageReset({ pageKeys: [pageKey] });
    },
  };
}

/** The status bar's run tags ("…完成" once a result is shown, "…中..." while busy) and the page's own. */
export function RunTags(props: {
  done: boolean;
  busy: boolean;
  doneText: string;
  busyText: string;
  children?: ReactNode;
}) {
  return (
    <Space>
      {props.done && <Tag color="green">{props.doneText}</Tag>}
      {props.busy && <Tag color="blue">{props.busyText}</Tag>}
      {props.children}
    </Space>
  );
}

/** The preview panel's line while no result is shown. */
export function EmptyPreview({ text }: { text: string }) {
  return <div style={{ color: '#999', textAlign: 'center', marginTop: 80 }}>{text}</div>;
}

/** The 96 px square of a picture tile, dashed while it holds none. */
export const TILE = {
  width: 96,
  height: 96,
  border: '1px dashed #d9d9d9',
  borderRadius: 6,
  display: 'flex',
  flexDirection: 'column',
  alignItems: 'center',
  justifyContent: 'center',
  cursor: 'pointer',
  position: 'relative',
  overflow: 'hidden',
} as const;

/** The tile that opens the file chooser for one more picture. */
export function AddTile(props: { testId: string; text: string; onClick: () => void }) {
  return (
    <div data-testid={props.testId} role="button" style={TILE} onClick={props.onClick}>
      <PlusOutlined />
      <span style={{ fontSize: 12 }}>{props.text}</span>
    </div>
  );
}

/** One button a choice, four to a row, the chosen one primary; a choice's tip (else its label) on hover. */
export function ChoiceGrid(props: {
  choices: readonly Choice[];
  value: string;
  onChange: (key: string) => void;
}) {
  return (
    <div style={{ display: 'grid', gridTemplateColumns: 'repeat(4, 1fr)', gap: 6, marginTop: 6 }}>
      {props.choices.map((c) => (
        <Tooltip key={c.key} title={c.tip ?? c.label}>
          <Button
            type={props.value === c.key ? 'primary' : 'default'}
            block
            style={{ paddingInline: 4 }}
            onClick={() => props.onChange(c.key)}
          >
            {c.symbol} {c.label}
          </Button>
        </Tooltip>
      ))}
    </div>
  );
}

/** A labelled slider from 0 to 100 %. */
export function PercentSlider(props: { label: string; value: number; onChange: (v: number) => void }) {
  return (
    <div>
      <b>{props.label}</b> <span>{props.value}%</span>
      <Slider min={0} max={100} value={props.value} onChange={props.onChange} />
    </div>
  );
}

/**
 * The end of a page's operation panel: a titled grid of choices, a titled select, a percentage slider and
 * the primary button that starts the run.
 */
export function RunSettings(props: {
  grid: { title: string; choices: readonly Choice[]; value: string; onChange: (key: string) => void };
  select: { title: string; choices: readonly Choice[]; value: string; onChange: (key: string) => void };
  slider: { label: string; value: number; onChange: (v: number) => void };
  generating: boolean;
  generateTestId: string;
  generateText: string;
  onGenerate: () => void;
}) {
  const { grid, select, slider } = props;
  return (
    <>
      <div>
        <b>{grid.title}</b>
        <ChoiceGrid choices={grid.choices} value={grid.value} onChange={grid.onChange} />
      </div>
      <div>
        <b>{select.title}</b>
        <Select
          style={{ width: '100%', marginTop: 6 }}
          value={select.value}
          onChange={select.onChange}
          options={select.choices.map((s) => ({ value: s.key, label: s.label }))}
        />
      </div>
      <PercentSlider label={slider.label} value={slider.value} onChange={slider.onChange} />
      <Button
        type="primary"
        block
        loading={props.generating}
        data-testid={props.generateTestId}
        onClick={props.onGenerate}
      >
        {props.generateText}
      </Button>
    </>
  );
}

/** The page makes nothing: what it shows is an example, and says so. */
export function ExampleNote() {
  return (
    <Tag color="orange" data-testid="example-note">
      示例结果：此功能尚未接入生成服务
    </Tag>
  );
}

/** "保存到作品库" for the shown result, named after the page's kind and the result's stamp. */
export function SaveResult(props: {
  root: string;
  url: string;
  kind: Parameters<typeof placeholderResultName>[0];
  stamp: number;
}) {
  return (
    <SaveToWorksButton
      root={props.root}
      url={props.url}
      name={placeholderResultName(props.kind, props.stamp)}
    />
  );
}

const typeOf = (b: Uint8Array) =>
  b[0] === 0xff && b[1] === 0xd8 ? 'image/jpeg' : b[0] === 0x52 && b[1] === 0x49 ? 'image/webp' : 'image/png';
const extOf = (type: string) => (type === 'image/jpeg' ? '.jpg' : type === 'image/webp' ? '.webp' : '.png');

/** Downloads the picture at `url` as a file named `base` plus its extension. */
export async function downloadPicture(url: string, base: string): Promise<void> {
  const bytes = await downloadFile(url);
  const type = typeOf(bytes);
  saveBlob(new Blob([bytes as BlobPart], { type }), base + extOf(type));
}

export const TEXT_GUIDE = [
  '# 文生图 操作指南',
  '## 一、简要功能特点',
  '- 用文字描述生成图片，可选参考图引导效果',
  '- 八种艺术风格与五种常用尺寸',
  '- 当前为演示页面：结果为示例图片，不消耗翎币',
  '',
  '## 二、最少数操作步骤及效果',
  '- 1. 在「正面提示词」中描述想要的画面',
  '- 2. 选择风格与尺寸',
  '- 3. 点击「生成图片」，约 3 秒后显示结果',
  '',
  '## 三、详细控制参数说明',
  '- 参考图阵列：最多 10 张，可设置类型（风格、产品、构图），可从下方图库右键「发送到参考图」',
  '- 负面提示词：描述不想要的内容',
  '- 风格强度：0-100%',
  '- 保存到作品库：保存到作品库「其它」分类；下载：把结果下载到本机',
].join('\n');

export const IMAGE_GUIDE = [
  '# 图生图 操作指南',
  '## 功能概述',
  '基于原图与参考图强化图片效果。当前为演示页面：结果为示例图片，不消耗翎币。',
  '',
  '## 简要步骤',
  '- 1. 上传原图',
  '- 2. 可选：添加参考图并点击选择一张',
  '- 3. 选择强化类型与预设风格',
  '- 4. 点击「强化生成」，约 3 秒后显示结果',
  '',
  '## 详细参数说明',
  '- 强化类型：画质增强、风格迁移、局部重绘、画面扩展',
  '- 预设风格：无、vivid增强、自然、动漫、胶片、人像优化',
  '- 参考强度：0-100%',
  '- 保存到作品库：保存到作品库「其它」分类',
].join('\n');
