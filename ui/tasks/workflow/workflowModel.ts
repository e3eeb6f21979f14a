// The template centre's filter and card texts, the workflow page's status display and node output.

export interface WorkflowNode {
  id: string;
  label: string;
  type: string;
}
export interface WorkflowEdge {
  id: string;
  source: string;
  target: string;
  label?: string;
}
export interface WorkflowTemplate {
  id: number | string;
  name: string;
  description?: string;
  category?: string;
  tags?: string[];
  isSystem?: boolean;
  nodes?: WorkflowNode[];
  edges?: WorkflowEdge[];
  usageCount?: number;
}

export interface TemplateFilter {
  category?: string;
  /** "system" or "custom". */
  kind?: string;
  search?: string;
}

export function filterTemplates(list: WorkflowTemplate[], f: TemplateFilter): WorkflowTemplate[] {
  const needle = (f.search ?? '').trim().toLowerCase();
  return list.filter((t) => {
    if (f.category && t.category !== f.category) return false;
    if (f.kind && Boolean(t.isSystem) !== (f.kind === 'system')) return false;
    if (!needle) return true;
    const texts = [t.name, t.description ?? '', ...(t.tags ?? [])];
    return texts.some((s) => String(s).toLowerCase().includes(needle));
  });
}

export const categoriesOf = (list: WorkflowTemplate[]) =>
  [...new Set(list.map((t) => t.category).filter((c): c is string => !!c))].sort();

export const shortDescription = (text: string | undefined) =>
  !text ? '' : text.length > 60 ? text.slice(0, 60) + '…' : text;

/** The first three nodes as indented JSON, "..." after them when there are more. */
export function nodePreview(nodes: WorkflowNode[]): string {
  const shown = JSON.stringify(nodes.slice(0, 3), null, 2);
  return nodes.length > 3 ? shown + '\n...' : shown;
}

/** Tags typed as "a, b,,c": trimmed, empty ones dropped. */
export const splitTags = (text: string | undefined) =>
  String(text ?? '')
    .split(',')
    .map((s) => s.trim())
    .filter((s) => s !== '');

/** An optional text field as sent: absent when empty. */
export const optional = (text: string | undefined) => (text && text.trim() !== '' ? text : undefined);

type Icon = 'spin' | 'check' | 'cross' | 'clock' | 'pen';
export const STATUS_DISPLAY: Record<string, { icon: Icon; color?: string; run: string; node: string }> = {
  RUNNING: { icon: 'spin', color: '#1677ff', run: 'processing', node: 'processing' },
  SUCCESS: { icon: 'check', color: '#52c41a', run: 'default', node: 'success' },
  COMPLETED: { icon: 'check', color: '#52c41a', run: 'success', node: 'default' },
  FAILED: { icon: 'cross', color: '#ff4d4f', run: 'error', node: 'error' },
  PENDING: { icon: 'clock', color: '#999', run: 'default', node: 'default' },
  PAUSED: { icon: 'clock', color: '#faad14', run: 'warning', node: 'default' },
  DRAFT: { icon: 'pen', color: '#999', run: 'default', node: 'default' },
  CANCELLED: { icon: 'cross', color: '#999', run: 'default', node: 'default' },
};
export const statusDisplay = (s: string | undefined) =>
  STATUS_DISPLAY[String(s)] ?? { icon: 'clock' as Icon, run: 'default', node: 'default' };

export const NODE_BACKGROUND: Record<string, string> = {
  RUNNING: '#e6f4ff',
  SUCCESS: '#f6ffed',
  FAILED: '#fff2f0',
};

export const BAD_OUTPUT_TEXT = '输出数据不是有效的 JSON，已忽略';

/** The output data of a node: blank sends none; text that is not JSON sends none with a warning. */
export function parseNodeOutput(text: string): { outputData?: unknown; warning?: string } {
  if (text.trim() === '') return {};
  try {
    return { outputData: JSON.parse(text) };
  } catch {
    return { warning: BAD_OUTPUT_TEXT };
  }
}

/** Whether a node carries "完成": only while the run itself is RUNNING and the node runs. */
export const canComplete = (runStatus: string | undefined, nodeStatus: string | undefined) =>
  runStatus === 'RUNNING' && nodeStatus === 'RUNNING';

export const shortError = (text: string | undefined | null) =>
  !text ? '' : text.length > 40 ? text.slice(0, 40) + '…' : text;
