// "输出与预览": the preview of the selected result, the thumbnails, save and download, the sizes, the
// strategy directions, the custom prompt, the generate button and the product-fidelity options. Images
// are shown only from their saved files.

import { useEffect, useState } from 'react';
import { showToast } from '@core/tasks/taskToast';
import { Button, Card, Checkbox, Empty, Image, Input, Space, Spin, Switch, Typography } from 'antd';
import { isDesktopShell } from '@core/host';
import { getUiModel } from '@core/catalogue/models-config';
import { useStore } from '@core/session/store';
import { GlobalSizeSelector, ProductFidelityPanel } from '@kit/controls';
import { getDisplayUrl, getLocalFileUrl } from '@media/fileSystem/displayUrl';
import {
  downloadAllResults,
  MULTI_SIZE_RATIOS,
  saveResultsToGallery,
  submitMainImages,
  usePressActivity,
} from './press';
import { pressSizes, useMainImageStore, type MainImageResult } from './state';
import { StrategySelector } from './StrategySelector';
import { strategyLabel } from './strategies';

export const MAIN_IMAGE_FOLDER = 'zhutu-shengcheng';

/** The address a saved result is shown from; empty while it has no local file or the lookup fails. */
export function useResultImage(localPath: string | undefined): string {
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  const [found, setFound] = useState<{ path: string; url: string } | null>(null);
  useEffect(() => {
    if (!localPath) return;
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const name = localPath.split(/[\\/]/).pop() ?? '';
    // A file still being written has no address yet: it is looked up again a few times.
    const look = (tries: number) => {
      const lookup = isDesktopShell()
        ? getLocalFileUrl(localPath)
        : getDisplayUrl({ rootPath: root, tab: 'gallery', category: MAIN_IMAGE_FOLDER, fileName: name });
      lookup.then(
        (url) => {
          if (!live) return;
          setFound({ path: localPath, url: url || '' });
          if (!url && tries > 0) timer = setTimeout(() => look(tries - 1), 500);
        },
        () => live && setFound({ path: localPath, url: '' }),
      );
    };
    look(5);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [localPath, root]);
  return localPath && found?.path === localPath ? found.url : '';
}

export interface ResultThumbnailProps {
  result?: MainImageResult;
  label: string;
  position: number;
  selected: boolean;
  spinning: boolean;
  onClick: () => void;
}

export function ResultThumbnail({
  result,
  label,
  position,
  selected,
  spinning,
  onClick,
}: ResultThumbnailProps) {
  const url = useResultImage(result?.localPath);
  const running = result?.status === 'running';
  return (
    <div
      role="button"
      title={label}
      onClick={onClick}
      data-testid="result-thumbnail"
      data-status={result?.status ?? 'none'}
      style={{
        width: 56,
        height: 56,
        borderRadius: 4,
        overflow: 'hidden',
        cursor: 'pointer',
        background: '#fafafa',
        boxSizing: 'border-box',
        border: selected ? '2px solid #1677ff' : '1px solid #f0f0f0',
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
      }}
    >
      {url ? (
        <img
          src={url}
          alt={label || `结果${position + 1}`}
          style={{ width: '100%', height: '100%', objectFit: 'cover' }}
        />
      ) : spinning || running ? (
        <Spin size="small" />
      ) : (
        <Typography.Text type="secondary" style={{ fontSize: 10, textAlign: 'center' }}>
          {result?.status === 'failed' ? '失败' : label || position + 1}
        </Typography.Text>
      )}
    </div>
  );
}

export interface OutputPreviewCardProps {
  estimate: number;
  balance: number;
}

export function OutputPreviewCard({ estimate, balance }: OutputPreviewCardProps) {
  const results = useMainImageStore((s) => s.results);
  const selectedIndex = useMainImageStore((s) => s.selectedIndex);
  const output = useMainImageStore((s) => s.output);
  const generating = useMainImageStore((s) => s.generating);
  const drawingModel = useMainImageStore((s) => s.product.drawingModel);
  const { patchOutput, setMembers } = useMainImageStore.getState();
  const saving = usePressActivity((s) => s.saving);
  const fidelity = usePressActivity((s) => s.fidelity);
  const selected: MainImageResult | undefined = results[selectedIndex];
  const previewUrl = useResultImage(selected?.localPath);
  const free = !!getUiModel(drawingModel)?.sizeConfig?.freeInput;

  const strategies = output.abKeys.length;
  const ratios = output.multiSizeEnabled ? output.multiSizeRatios.length : 0;
  const sizes = pressSizes(output).length;
  const cost = estimate > 0 ? String(estimate) : '?';
  const label =
    output.multiSizeEnabled && ratios > 1
      ? `生成 ${strategies}×${ratios}=${strategies * ratios} 张（${cost} 翎币）`
      : `生成 ${strategies} 方向（${cost} 翎币）`;

  // While multi-size is on, the selector's ratio (not "auto") joins the chosen ratios.
  const joinSelected = (ratio: string | undefined, list: string[]) =>
    ratio && ratio !== 'auto' && !list.includes(ratio) ? [...list, ratio] : list;

  return (
    <Card title="输出与预览" size="small" data-testid="output-preview-card">
      <div
        style={{
          height: 240,
          background: '#f5f5f5',
          display: 'flex',
          alignItems: 'center',
          justifyContent: 'center',
        }}
        data-testid="result-preview"
      >
        {generating ? (
          <Space>
            <Spin />
            正在生成/轮询结果…
          </Space>
        ) : previewUrl ? (
          <Image src={previewUrl} alt="主图结果" style={{ maxHeight: 240, objectFit: 'contain' }} />
        ) : (
          <Empty image={Empty.PRESENTED_IMAGE_SIMPLE} description="暂无生成结果" />
        )}
      </div>
      <div
        style={{ display: 'flex', flexWrap: 'wrap', gap: 6, marginTop: 8 }}
        data-testid="result-thumbnails"
      >
        {results.length > 0
          ? results.map((r, i) => (
              <ResultThumbnail
                key={r.id}
                result={r}
                label={r.label}
                position={i}
                selected={i === selectedIndex}
                spinning={false}
                onClick={() => setMembers({ selectedIndex: i })}
              />
            ))
          : output.abKeys.map((k, i) => (
              <ResultThumbnail
                key={k}
                label={strategyLabel(k)}
                position={i}
                selected={i === selectedIndex}
                spinning={generating}
                onClick={() => setMembers({ selectedIndex: i })}
              />
            ))}
      </div>
      <Space style={{ marginTop: 8 }}>
        <Button size="small" disabled={!selected} onClick={() => showToast('success', '已选定当前方案')}>
          选定
        </Button>
        <Button
          size="small"
          disabled={!selected}
          loading={saving}
          onClick={() => void saveResultsToGallery()}
        >
          收藏/入库
        </Button>
        <Button size="small" disabled={!selected} onClick={() => void downloadAllResults()}>
          下载
        </Button>
      </Space>
      <div style={{ marginTop: 12, display: 'flex', justifyContent: 'space-between', alignItems: 'center' }}>
        <Typography.Text strong>
          尺寸
          <Typography.Text type="secondary" style={{ fontSize: 12 }}>
            {free ? '（自由模式 · 宽高可直接编辑）' : '（预设模式）'}
          </Typography.Text>
        </Typography.Text>
        <Switch
          size="small"
          checkedChildren="多尺寸"
          unCheckedChildren="单尺寸"
          checked={output.multiSizeEnabled}
          onChange={(on) =>
            patchOutput((o) => ({
              multiSizeEnabled: on,
              multiSizeRatios: on ? joinSelected(o.sizeValue?.ratio, ['1:1']) : [],
            }))
          }
          data-testid="multi-size"
        />
      </div>
      <GlobalSizeSelector
        modelId={drawingModel || undefined}
        onSizeChange={(sizeValue) =>
          patchOutput((o) => ({
            sizeValue,
            ...(o.multiSizeEnabled
              ? { multiSizeRatios: joinSelected(sizeValue.ratio, o.multiSizeRatios) }
              : {}),
          }))
        }
      />
      {output.multiSizeEnabled && (
        <div style={{ marginTop: 6 }} data-testid="multi-size-ratios">
          <Typography.Text type="secondary" style={{ fontSize: 12 }}>
            批量生成尺寸
            {ratios > 0 && (
              <>
                （共 {strategies} × {ratios} = <b>{strategies * ratios}</b> 张）
              </>
            )}
          </Typography.Text>
          <Checkbox.Group
            value={output.multiSizeRatios}
            options={MULTI_SIZE_RATIOS.map((r) => ({ label: r, value: r }))}
            onChange={(list) => patchOutput({ multiSizeRatios: list as string[] })}
          />
        </div>
      )}
      <div style={{ marginTop: 12 }}>
        <StrategySelector
          value={output.abKeys}
          onChange={(abKeys) => patchOutput({ abKeys })}
          posterMode={output.posterMode}
          onPosterModeChange={(posterMode) => patchOutput({ posterMode, strategyPrompts: {} })}
        />
      </div>
      <Input.TextArea
        rows={4}
        style={{ marginTop: 12 }}
        placeholder="自定义提示词（选填，高优先级覆盖）"
        value={output.userPrompt}
        onChange={(e) => patchOutput({ userPrompt: e.target.value })}
        data-testid="user-prompt"
      />
      <Button
        type="primary"
        size="large"
        block
        style={{ marginTop: 12 }}
        disabled={strategies === 0 || balance < estimate}
        loading={generating}
        onClick={() => void submitMainImages()}
        data-testid="generate-button"
        data-sizes={sizes}
      >
        {label}
      </Button>
      <div style={{ marginTop: 12 }}>
        <ProductFidelityPanel
          value={fidelity}
          onChange={(next) => usePressActivity.setState({ fidelity: next })}
        />
      </div>
    </Card>
  );
}
