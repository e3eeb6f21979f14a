// The super detail page's right column: the counts, and one card per position with its state, the current
// version's picture or video, version dots, the video toggle and the context menu of per-picture actions.
import { useState } from 'react';
import { Button, Dropdown, Spin, Tag, Tooltip, type MenuProps } from 'antd';
import { CheckCircleFilled, PictureOutlined } from '@ant-design/icons';
import type { SetPositionTask } from '../sets/setEngine';
import { UnconfirmedSign } from '../sets/kit/UnconfirmedSign';
import { VersionDots } from '../sets/kit/VersionPicks';

/** A position of this page: the engine's, with its video. */
export interface SuitePosition extends SetPositionTask {
  videoUrl?: string;
  isVideoMode?: boolean;
  generatingVideo?: boolean;
}

export interface SetGridProps {
  positions: SuitePosition[];
  displayUrls: Record<string, string>;
  onSelectVersion: (p: SuitePosition, index: number) => void;
  onToggleVideo: (p: SuitePosition) => void;
  onRegenerate: (p: SuitePosition) => void;
  onEditPrompt: (p: SuitePosition) => void;
  onGenerateVideo: (p: SuitePosition) => void;
  onInpaint: (p: SuitePosition) => void;
  onPreview: (p: SuitePosition) => void;
  onDelete: (p: SuitePosition) => void;
  onMetadata: (p: SuitePosition) => void;
}

export const isBusy = (p: SuitePosition) =>
  p.status === 'queued' || p.status === 'running' || !!p.regenerating || !!p.generatingVideo;

/** The address a card shows for the current version. */
export function shownUrl(p: SuitePosition, urls: Record<string, string>): string {
  const v = p.versions[p.currentVersion];
  const display = urls[`${p.positionId}-${p.currentVersion}`] ?? '';
  if (!v) return '';
  return v.localPath ? display : display || v.url || '';
}

function Card({ p, props }: { p: SuitePosition; props: SetGridProps }) {
  const [broken, setBroken] = useState('');
  const url = shownUrl(p, props.displayUrls);
  const success = p.status === 'success';
  const video = p.isVideoMode && p.videoUrl;
  const menu: MenuProps = {
    items: [
      { key: 'full', label: '全分辨率查看', disabled: !success },
      ...(success
        ? [
            { key: 'inpaint', label: '局部重绘' },
            {
              key: 'video',
              label: p.generatingVideo ? '视频生成中...' : '生成视频',
              disabled: p.generatingVideo,
            },
            ...(p.videoUrl ? [{ key: 'toggle', label: p.isVideoMode ? '切换为图片' : '查看视频' }] : []),
            { key: 'edit', label: '编辑提示词' },
            { key: 'meta', label: '查看元数据' },
            { key: 'regen', label: '重新生成' },
          ]
        : []),
      ...(p.status === 'failed' ? [{ key: 'retry', label: '重试（重新生成）' }] : []),
      { type: 'divider' as const },
      { key: 'delete', label: '删除此图', danger: true },
    ],
    onClick: ({ key }) => {
      if (key === 'full') props.onPreview(p);
      else if (key === 'inpaint') props.onInpaint(p);
      else if (key === 'video') props.onGenerateVideo(p);
      else if (key === 'toggle') props.onToggleVideo(p);
      else if (key === 'edit') props.onEditPrompt(p);
      else if (key === 'meta') props.onMetadata(p);
      else if (key === 'regen' || key === 'retry') props.onRegenerate(p);
      else if (key === 'delete') props.onDelete(p);
    },
  };
  const overlay = (content: React.ReactNode, background = '#fffa') => (
    <div
      style={{
        position: 'absolute',
        inset: 0,
        background,
        display: 'flex',
        flexDirection: 'column',
        alignItems: 'center',
        justifyContent: 'center',
        gap: 4,
      }}
    >
      {content}
    </div>
  );
  return (
    <Dropdown menu={menu} trigger={['contextMenu']}>
      <div
        data-testid={`grid-card-${p.positionId}`}
        data-status={p.status}
        data-saved={p.versions[p.currentVersion]?.localPath ? 'yes' : 'no'}
        style={{
          position: 'relative',
          aspectRatio: '3 / 4',
          background: '#fafafa',
          border: '1px solid #eee',
          borderRadius: 6,
          overflow: 'hidden',
        }}
      >
        {video ? (
          <video src={p.videoUrl} muted autoPlay loop style={{ width: '100%', height: '100%' }} />
        ) : url && broken !== url ? (
          <img
            src={url}
            alt={p.positionLabel}
            onError={() => setBroken(url)}
            onClick={() => success && props.onPreview(p)}
            style={{ width: '100%', height: '100%', objectFit: 'contain', cursor: 'pointer' }}
          />
        ) : url ? (
          overlay(
            <>
              <span style={{ color: '#ff4d4f', fontSize: 28 }}>✗</span>
              <span style={{ color: '#ff4d4f' }}>加载失败</span>
            </>,
            'transparent',
          )
        ) : (
          overlay(
            isBusy(p) ? <Spin /> : <PictureOutlined style={{ fontSize: 28, color: '#ccc' }} />,
            'transparent',
          )
        )}
        {p.status === 'queued' || (p.status === 'running' && !p.regenerating)
          ? overlay(
              <>
                <Spin />
                <span>生成中...</span>
              </>,
            )
          : null}
        {p.regenerating
          ? overlay(
              <>
                <Spin />
                <span>重新生成中...</span>
              </>,
            )
          : null}
        <UnconfirmedSign task={p} />
        {p.status === 'failed' && !p.regenerating
          ? overlay(
              <>
                <span style={{ color: '#ff4d4f' }}>生成失败</span>
                <Tooltip title={p.error || '未知错误'}>
                  <Button size="small" onClick={() => props.onRegenerate(p)}>
                    重试
                  </Button>
                </Tooltip>
              </>,
              '#ff4d4f22',
            )
          : null}
        {p.generatingVideo
          ? overlay(<span style={{ color: '#1677ff' }}>视频生成中...</span>, '#1677ff22')
          : null}
        <Tag style={{ position: 'absolute', top: 4, left: 4 }}>{p.positionLabel.slice(0, 4)}</Tag>
        {success ? (
          <span title="生成成功" style={{ position: 'absolute', top: 4, right: 4 }}>
            <CheckCircleFilled style={{ color: '#52c41a' }} />
          </span>
        ) : null}
        {success && p.error ? (
          <div
            data-testid={`save-failed-${p.positionId}`}
            style={{
              position: 'absolute',
              bottom: 18,
              width: '100%',
              textAlign: 'center',
              color: '#fa8c16',
              fontSize: 12,
            }}
          >
            {p.error}
          </div>
        ) : null}
        <VersionDots
          count={p.versions.length}
          current={p.currentVersion}
          onSelect={(i) => props.onSelectVersion(p, i)}
        />
        {p.videoUrl ? (
          <Tooltip title={p.isVideoMode ? '切换到图片' : '查看视频'}>
            <Button
              size="small"
              style={{ position: 'absolute', bottom: 4, right: 4 }}
              onClick={() => props.onToggleVideo(p)}
            >
              {p.isVideoMode ? '图' : '▶'}
            </Button>
          </Tooltip>
        ) : null}
      </div>
    </Dropdown>
  );
}

export function SetGrid(props: SetGridProps) {
  const { positions } = props;
  const busy = positions.filter(isBusy).length;
  const ok = positions.filter((p) => p.status === 'success').length;
  const failed = positions.filter((p) => p.status === 'failed').length;
  return (
    <div data-testid="set-grid">
      <div style={{ display: 'flex', alignItems: 'center', gap: 8, marginBottom: 8 }}>
        <strong>详情页套图阵列</strong>
        <Tag data-testid="grid-count">{positions.length} 张</Tag>
        {busy > 0 ? <Tag color="processing">{busy} 进行中</Tag> : null}
        <span data-testid="grid-success" style={{ color: '#52c41a' }}>
          ✓{ok}
        </span>
        <span data-testid="grid-failed" style={{ color: '#ff4d4f' }}>
          ✗{failed}
        </span>
      </div>
      {positions.length === 0 ? (
        <div style={{ color: '#888', padding: 40, textAlign: 'center' }}>
          设置参数并生成后，套图将在此显示
        </div>
      ) : (
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(4, 1fr)', gap: 8 }}>
          {positions.map((p) => (
            <Card key={p.positionId} p={p} props={props} />
          ))}
        </div>
      )}
    </div>
  );
}
