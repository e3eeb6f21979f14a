// The super detail page's service calls: its analysis, the saved sets and their tasks, a position's video,
// and the template reads of the drawer.
import {
  getDetailOptionTemplates,
  getDetailSavedSets,
  getDetailSetTasks,
  getDetailTemplateFunctions,
  getDetailTemplateOptions,
  postDetailVideo,
} from '@core/service/api/detailPage';
import type { SubmitTaskInput } from '@core/tasks/unifiedSubmit';
import { imageAnalysisAnswer } from '../sets/kit/pageHelpers';
import type { SetPositionTask } from '../sets/setEngine';
import type { DetailPromptTemplate, TemplateFunction, TemplateOption } from './templates';

/** The analysis of the page's pictures, asked after every 2.5 s: its answer text. */
export async function analysisAnswer(request: Omit<SubmitTaskInput, 'taskType'>): Promise<string> {
  return (await imageAnalysisAnswer(request, { intervalMs: 2500, failText: 'AI 分析失败' })).answer;
}

export interface SavedSet {
  taskNo: string;
  productName: string;
  createdAt: string;
  params: Record<string, unknown>;
}

export async function fetchSavedSets(): Promise<SavedSet[]> {
  const r: any = await getDetailSavedSets();
  if (!r?.success || !Array.isArray(r.sets)) return [];
  return r.sets;
}

const statusOf = (s: unknown): SetPositionTask['status'] =>
  s === 'completed' || s === 'success' ? 'success' : s === 'failed' ? 'failed' : (String(s ?? '') as any);

/** The tasks of a saved set as positions; null when the service gives none. */
export async function fetchSetTasks(taskNo: string): Promise<SetPositionTask[] | null> {
  const r: any = await getDetailSetTasks(taskNo);
  if (!Array.isArray(r?.tasks)) return null;
  const now = new Date().toISOString();
  return r.tasks.map((t: any, i: number) => ({
    positionId: String(t.position_id ?? `pos-${i}`),
    positionLabel: String(t.position_label ?? `位置 ${i + 1}`),
    taskId: t.task_id === undefined || t.task_id === null ? '' : String(t.task_id),
    status: statusOf(t.status),
    versions: t.result_url ? [{ url: String(t.result_url), createdAt: now, prompt: '' }] : [],
    currentVersion: 0,
    prompt: '',
    ...(t.error ? { error: String(t.error) } : {}),
  }));
}

export async function requestVideo(body: {
  image_url: string;
  position_id: string;
  position_label: string;
  model: string;
}): Promise<{ success: boolean; video_url?: string; message?: string }> {
  return postDetailVideo({ ...body, prompt: '' });
}

export const templateService = {
  async functions(): Promise<{ success: boolean; items: TemplateFunction[] }> {
    const r: any = await getDetailTemplateFunctions();
    return { success: !!r?.success, items: Array.isArray(r?.items) ? r.items : [] };
  },
  async options(functionKey: string): Promise<{ success: boolean; options: TemplateOption[] }> {
    const r: any = await getDetailTemplateOptions(functionKey);
    return { success: !!r?.success, options: Array.isArray(r?.options) ? r.options : [] };
  },
  async templates(
    functionKey: string,
    optionKey: string,
  ): Promise<{ success: boolean; templates: DetailPromptTemplate[]; activeTemplateId: unknown }> {
    const r: any = await getDetailOptionTemplates(functionKey, optionKey);
    return {
      success: !!r?.success,
      templates: Array.isArray(r?.templates) ? r.templates : [],
      activeTemplateId: r?.activeTemplateId,
    };
  },
};
