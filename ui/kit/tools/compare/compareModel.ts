// The comparison page's layouts, which slot an image from the gallery goes into, and the grid the
// comparison picture is drawn in.
import { toolResultName } from '@core/shop/fileNames';

export interface CompareLayout {
  key: string;
  label: string;
  slots: readonly string[];
  labels: readonly string[];
  columns: number;
}

const nine = Array.from({ length: 9 }, (_, i) => String(i + 1));

export const COMPARE_LAYOUTS: readonly CompareLayout[] = [
  {
    key: 'left-right',
    label: '左右对比',
    slots: ['before', 'after'],
    labels: ['处理前', '处理后'],
    columns: 2,
  },
  {
    key: 'top-bottom',
    label: '上下对比',
    slots: ['top', 'bottom'],
    labels: ['上方图', '下方图'],
    columns: 1,
  },
  {
    key: 'four-grid',
    label: '四宫格',
    slots: ['a', 'b', 'c', 'd'],
    labels: ['图A', '图B', '图C', '图D'],
    columns: 4,
  },
  { key: 'nine-grid', label: '九宫格', slots: nine, labels: nine.map((n) => '图' + n), columns: 3 },
];

export const layoutOf = (key: string) => COMPARE_LAYOUTS.find((l) => l.key === key) ?? COMPARE_LAYOUTS[0];

/** The label a slot shows: the seller's text, else the layout's own label. */
export function slotLabel(layout: CompareLayout, slot: string, labels: Record<string, string>): string {
  const own = labels[slot];
  if (own && own.trim()) return own;
  return layout.labels[layout.slots.indexOf(slot)] ?? slot;
}

/** The slot an image sent from the gallery fills: the first empty one, else the first. */
export function gallerySlot(layout: CompareLayout, images: Record<string, string>): string {
  return layout.slots.find((s) => !images[s]) ?? layout.slots[0];
}

export const filledCount = (layout: CompareLayout, images: Record<string, string>) =>
  layout.slots.filter((s) => !!images[s]).length;

export interface GridCell {
  slot: string;
  x: number;
  y: number;
  w: number;
  h: number;
}

export const CELL = 600;
export const LABEL_BAND = 64;
export const GAP = 12;

/**
 * The comparison picture's cells: every slot of the layout in its grid (columns by the layout, rows as
 * needed), each a square picture area over a label band, separated by gaps.
 */
export function compareGrid(
  layout: CompareLayout,
  cell = CELL,
): { width: number; height: number; cells: GridCell[] } {
  const cols = Math.min(layout.columns, layout.slots.length);
  const rows = Math.ceil(layout.slots.length / cols);
  const cellH = cell + LABEL_BAND;
  const cells = layout.slots.map((slot, i) => ({
    slot,
    x: GAP + (i % cols) * (cell + GAP),
    y: GAP + Math.floor(i / cols) * (cellH + GAP),
    w: cell,
    h: cell,
  }));
  return { width: GAP + cols * (cell + GAP), height: GAP + rows * (cellH + GAP), cells };
}

export const compareFileName = (now = Date.now()) => toolResultName('compare', now);
