// The super detail endpoints: saved sets and their tasks, a position's video, and the prompt templates by
// function and option. Answers come as the service sends them; the page reads them.
import { apiClient } from '../apiClient';

const seg = encodeURIComponent;

export const getDetailSavedSets = (): Promise<any> =>
  apiClient.get('/detail-page/saved-sets?limit=30&offset=0');

export const getDetailSetTasks = (taskNo: string): Promise<any> =>
  apiClient.get('/detail-page/tasks/' + seg(taskNo));

export const postDetailVideo = (body: Record<string, unknown>): Promise<any> =>
  apiClient.post('/detail-page/generate-video', body);

export const getDetailTemplateFunctions = (): Promise<any> =>
  apiClient.get('/detail-page/templates/functions');

export const getDetailTemplateOptions = (functionKey: string): Promise<any> =>
  apiClient.get('/detail-page/templates/options/' + seg(functionKey));

export const getDetailOptionTemplates = (functionKey: string, optionKey: string): Promise<any> =>
  apiClient.get(
    `/detail-page/templates/option-templates?functionKey=${seg(functionKey)}&optionKey=${seg(optionKey)}`,
  );
