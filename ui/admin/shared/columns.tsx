// Columns the admin tables share: a record's time and the row's "操作" buttons.
import type { ReactNode } from 'react';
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
