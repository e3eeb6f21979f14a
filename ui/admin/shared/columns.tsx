// Columns the admin tables share: a record's time, its on/off switch and the row's "操作" buttons.
import type { ReactNode } from 'react';
import { Tag } from 'antd';
import type { ColumnType } from 'antd/es/table';
import { formatDate, ZH_DATE_TIME } from '@core/app/dates';

/** The record's time in `field`, "-" when it has none. */
export function timeColumn<T extends Record<string, any>>(title: string, field: string): ColumnType<T> {
  return { title, key: field, render: (_, r) => formatDate(r[field], ZH_DATE_TIME, '-') };
}

/** The "操作" column: what `render` shows for the row. */
export function opsColumn<T>(render: (record: T) => ReactNode, key = 'ops'): ColumnType<T> {
  return { title: '操作', key, render: (_, r) => render(r) };
}

/** The "状态" column: the row's on/off flag as a green or red tag (`labels`: on, off) that a click toggles. */
export function activeColumn<T>(
  isOn: (record: T) => boolean,
  toggle: (record: T) => void,
  labels: [string, string],
): ColumnType<T> {
  return {
    title: '状态',
    key: 'active',
    render: (_, r) => (
      <Tag color={isOn(r) ? 'green' : 'red'} style={{ cursor: 'pointer' }} onClick={() => toggle(r)}>
        {isOn(r) ? labels[0] : labels[1]}
      </Tag>
    ),
  };
}
