// The model drop-down of every production page: the UI kit's select whose options show the brand icon,
// the label and the brand alias, and whose closed value shows icon and name even for a model the options
// no longer hold (from the alias map or the cached catalogue).
import { useMemo, type ReactNode } from 'react';
import { Select, type SelectProps } from 'antd';
import {
  getModelAlias,
  loadModelConfigs,
  modelNameOf,
  type ModelConfig,
  type ModelOption,
} from '@core/catalogue/models-config';
import { getModelIcon } from './modelIcon';

export interface ModelSelectProps extends Omit<SelectProps<string>, 'options'> {
  options?: ModelOption[];
}

/** The cached catalogue record of a value: first by id as text, then by model name without regard to case. */
export function findCatalogueRecord(value: string): ModelConfig | undefined {
  const all = loadModelConfigs();
  const lower = value.toLowerCase();
  return (
    all.find((r) => String(r.id) === value) ??
    all.find((r) => lower !== '' && modelNameOf(r).toLowerCase() === lower)
  );
}

const iconTypeOf = (rec: ModelConfig | undefined) => (rec ? (rec.icon_type ?? rec.iconType) : undefined);

function recordName(rec: ModelConfig): string {
  return (
    [rec.alias, rec.display_name, rec.brand_alias].find((v) => typeof v === 'string' && v.trim() !== '') ??
    '未命名'
  );
}

const withIcon = (icon: ReactNode, text: ReactNode) => (
  <span style={{ display: 'inline-flex', alignItems: 'center', maxWidth: '100%' }}>
    {icon}
    <span data-label style={{ overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>
      {text}
    </span>
  </span>
);

/** What the closed select shows for a value: alias first, then a catalogue record missing from the options. */
export function renderChosenModel(value: string, byValue: Map<string, ModelOption>): ReactNode {
  const alias = getModelAlias(value);
  if (alias) {
    const rec = findCatalogueRecord(value);
    return withIcon(getModelIcon(modelNameOf(rec), iconTypeOf(rec)), alias);
  }
  const option = byValue.get(value);
  if (!option) {
    const rec = findCatalogueRecord(value);
    if (rec) return withIcon(getModelIcon(modelNameOf(rec), iconTypeOf(rec)), recordName(rec));
    return withIcon(getModelIcon(undefined, undefined), value);
  }
  return withIcon(getModelIcon(option._modelName, option._iconType), option.label);
}

export function ModelSelect({ options, ...rest }: ModelSelectProps) {
  const list = useMemo(() => options ?? [], [options]);
  const byValue = useMemo(() => {
    const map = new Map<string, ModelOption>();
    for (const o of list)
      if (o && o.value !== undefined && o.value !== null && o.value !== '') map.set(o.value, o);
    return map;
  }, [list]);

  return (
    <Select<string>
      {...rest}
      options={list}
      optionRender={(_option, info) => {
        const o = list[info.index];
        if (!o) return _option.label;
        return (
          <div>
            <span style={{ display: 'inline-flex', alignItems: 'center', gap: 2 }}>
              {getModelIcon(o._modelName, o._iconType)}
              <span>{o.label}</span>
            </span>
            {o._brandAlias ? (
              <div style={{ fontSize: 11, color: '#aaa', lineHeight: 1.3, paddingLeft: 22 }}>
                {o._brandAlias}
              </div>
            ) : null}
          </div>
        );
      }}
      labelRender={(props) => renderChosenModel(String(props.value ?? ''), byValue)}
    />
  );
}

export default ModelSelect;
