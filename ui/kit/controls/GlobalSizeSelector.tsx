// The compact size control of production pages: ratio and resolution, or one select of fixed sizes, that
// follows the chosen drawing model. It reports its initial choice once per model and every change after; a
// page that hands it its size keeps that size whenever the model offers it.
import { useEffect, useRef, useState } from 'react';
import { Select, Space } from 'antd';
import {
  SIZE_CONFIG_MODES,
  getSizeOptions,
  getUiModel,
  type SizeConfig,
} from '@core/catalogue/models-config';
import type { SizeValue } from '@core/tasks/unifiedSubmit';

export interface GlobalSizeSelectorProps {
  modelId?: string;
  onSizeChange?: (size: SizeValue) => void;
  defaultRatio?: string;
  /**
   * The page's size. Given, the selector shows it, and a model's first choice replaces it only when the
   * model does not offer it: a page's own or remembered size stays however late the catalogue arrives.
   */
  value?: SizeValue;
}

const FALLBACK_CONFIG: SizeConfig = {
  mode: SIZE_CONFIG_MODES.RATIO_RESOLUTION,
  ratios: ['1:1', '3:4', '4:3', '16:9', '9:16', '3:2', '2:3'],
  resolutions: ['1K', '2K', '4K'],
  freeInput: false,
  supportedParams: [],
};
const FALLBACK_RATIOS = ['1:1', '16:9', '9:16', '4:3', '3:4', '3:2', '2:3'];
const FALLBACK_TIERS = ['1K', '2K', '4K'];

/** The first choice for a model (and what is reported for it), or none for a model the catalogue lacks. */
export function initialSizeChoice(
  modelId: string | undefined,
  defaultRatio?: string,
): { ratio?: string; resolution?: string; sizeOption?: string; report: SizeValue } | null {
  const model = getUiModel(modelId);
  const config = model?.sizeConfig;
  if (!config) return null;
  if (config.mode === SIZE_CONFIG_MODES.RATIO_RESOLUTION) {
    const ratios = config.ratios ?? [];
    const ratio =
      (defaultRatio && ratios.includes(defaultRatio) && defaultRatio) ||
      (ratios.includes('auto') && 'auto') ||
      (ratios.includes('1:1') && '1:1') ||
      ratios[0] ||
      '1:1';
    const resolution = getSizeOptions(modelId).forcedResolution ?? config.resolutions?.[0] ?? '2K';
    return { ratio, resolution, report: { ratio, resolution } };
  }
  if (config.mode === SIZE_CONFIG_MODES.FIXED_OPTIONS) {
    const sizeOption = config.options?.[0]?.value || '1024x1024';
    return { sizeOption, report: { sizeOption } };
  }
  return { ratio: '1:1', resolution: '2K', report: { ratio: '1:1', resolution: '2K' } };
}

/** Whether a model of the catalogue offers a size as it stands; false for a model the catalogue lacks. */
export function modelOffersSize(modelId: string | undefined, size: SizeValue | undefined): boolean {
  const config = getUiModel(modelId)?.sizeConfig;
  if (!config || !size) return false;
  if (config.mode === SIZE_CONFIG_MODES.RATIO_RESOLUTION) {
    const tier = (size.resolution ?? '').toUpperCase();
    const forced = getSizeOptions(modelId).forcedResolution;
    return (
      !!size.ratio &&
      (config.ratios ?? []).includes(size.ratio) &&
      (config.resolutions ?? []).some((r) => r.toUpperCase() === tier) &&
      (forced === null || forced === tier)
    );
  }
  if (config.mode === SIZE_CONFIG_MODES.FIXED_OPTIONS)
    return (config.options ?? []).some((o) => o.value === size.sizeOption);
  return true;
}

export function GlobalSizeSelector({ modelId, onSizeChange, defaultRatio, value }: GlobalSizeSelectorProps) {
  const [ownRatio, setRatio] = useState('1:1');
  const [ownResolution, setResolution] = useState('2K');
  const [ownSizeOption, setSizeOption] = useState('1024x1024');
  const ratio = value?.ratio ?? ownRatio;
  const resolution = value?.resolution ?? ownResolution;
  const sizeOption = value?.sizeOption ?? ownSizeOption;
  const report = useRef(onSizeChange);
  const defaultRatioRef = useRef(defaultRatio);
  useEffect(() => {
    report.current = onSizeChange;
    defaultRatioRef.current = defaultRatio;
  });

  // Only a new model resets the choice; a new callback or default ratio does not. A page's own size stays
  // while the model offers it, so the model's first choice comes when the model becomes known without it
  // or when the size (a remembered one, say) is not the model's.
  const controlled = value !== undefined;
  const known = controlled && getUiModel(modelId)?.sizeConfig !== undefined;
  const offered = controlled && modelOffersSize(modelId, value);
  useEffect(() => {
    if (offered) return;
    const first = initialSizeChoice(modelId, defaultRatioRef.current);
    if (!first) return;
    if (first.ratio !== undefined) setRatio(first.ratio);
    if (first.resolution !== undefined) setResolution(first.resolution);
    if (first.sizeOption !== undefined) setSizeOption(first.sizeOption);
    report.current?.(first.report);
  }, [modelId, known, offered]);

  const config = getUiModel(modelId, true)?.sizeConfig ?? FALLBACK_CONFIG;

  if (config.mode === SIZE_CONFIG_MODES.FIXED_OPTIONS) {
    return (
      <Select
        size="small"
        style={{ minWidth: 130 }}
        placeholder="尺寸"
        value={sizeOption}
        options={(config.options ?? []).map((o) => ({ label: o.label || o.value, value: o.value }))}
        onChange={(v: string) => {
          setSizeOption(v);
          report.current?.({ sizeOption: v });
        }}
      />
    );
  }

  const ratioResolution = config.mode === SIZE_CONFIG_MODES.RATIO_RESOLUTION;
  const disabledTiers = new Set(
    getSizeOptions(modelId)
      .resolutionOptions.filter((o) => o.disabled)
      .map((o) => o.value.toUpperCase()),
  );
  const ratios = config.ratios && config.ratios.length > 0 ? config.ratios : FALLBACK_RATIOS;
  const tiers = config.resolutions && config.resolutions.length > 0 ? config.resolutions : FALLBACK_TIERS;

  return (
    <Space.Compact size="small">
      <Select
        size="small"
        style={{ minWidth: 80 }}
        placeholder="比率"
        value={ratio}
        disabled={!ratioResolution}
        options={ratios.map((r) => ({ label: r, value: r, disabled: !ratioResolution }))}
        onChange={(v: string) => {
          if (!ratioResolution) return;
          setRatio(v);
          report.current?.({ ratio: v, resolution });
        }}
      />
      <Select
        size="small"
        style={{ minWidth: 64 }}
        placeholder="尺寸"
        value={resolution}
        disabled={!ratioResolution}
        options={tiers.map((t) => ({
          label: t,
          value: t,
          disabled: !ratioResolution || disabledTiers.has(t.toUpperCase()),
        }))}
        onChange={(v: string) => {
          if (!ratioResolution) return;
          setResolution(v);
          report.current?.({ ratio, resolution: v });
        }}
      />
    </Space.Compact>
  );
}

export default GlobalSizeSelector;
