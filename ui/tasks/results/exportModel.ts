// The export page's rules: which tasks can be exported, the request body, sizes, statuses and times.
import type { TaskRecord } from '@core/tasks/runningTask';
import { formatDate } from '@core/app/dates';

export interface ExportForm {
  format: 'png' | 'jpg' | 'webp';
  quality: number;
  resize: boolean;
  resize_width?: number;
  resize_height?: number;
  naming?: string;
  output_path?: string;
}

const paths = (t: TaskRecord) => (Array.isArray(t.resultLocalPaths) ? (t.resultLocalPaths as string[]) : []);

export const exportableTasks = (tasks: TaskRecord[]) =>
  tasks.filter((t) => t.status === 'success' && paths(t).length > 0);

/** The request: the task's result paths and the form, the size fields only while resizing. */
export function exportRequestOf(task: TaskRecord, form: ExportForm): Record<string, unknown> {
  const body: Record<string, unknown> = {
    task_id: task.id,
    file_paths: paths(task),
    format: form.format,
    quality: form.quality,
    resize: Boolean(form.resize),
    naming: form.naming || '{taskId}_{index}',
  };
  if (form.resize) {
    body.resize_width = form.resize_width;
    body.resize_height = form.resize_height;
  }
  if (form.output_path) body.output_path = form.output_path;
  return body;
}

export const exportSize = (bytes: number | undefined) =>
  bytes && bytes > 0 ? (bytes / 1024).toFixed(1) + ' KB' : '-';

export const EXPORT_STATUS: Record<string, { label: string; color: string }> = {
  pending: { label: '等待中', color: 'blue' },
  exporting: { label: '导出中', color: 'processing' },
  completed: { label: '已完成', color: 'success' },
  failed: { label: '失败', color: 'error' },
};

/** "YYYY-MM-DD HH:mm", or "-". */
export const longTime = (text: string | undefined): string => formatDate(text, 'YYYY-MM-DD HH:mm', '-');

/**
 * Where an export went. The service writes the ZIP in its own export folder (the output folder given
 * with the request, else its default one), which this client cannot open; the results page packs the
 * same pictures into a ZIP on this computer.
 */
export function exportLocationText(fileName: string | undefined): string {
  const name = fileName ? '「' + fileName + '」' : '导出文件';
  return (
    name +
    ' 由服务生成，保存在服务端的导出目录中（导出时填写的输出目录，未填写时为服务的默认目录），本机无法直接打开。' +
    '要把图片保存到本机，请点该任务的「查看」，在结果页用「下载全部」打包下载 ZIP。'
  );
}
