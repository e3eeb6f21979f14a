// The service's style presets and preset categories.
import { apiClient } from '../apiClient';

export async function getPresets(): Promise<any[]> {
  const reply = await apiClient.get('/presets/list');
  return Array.isArray(reply?.presets) ? reply.presets : [];
}

export async function getPresetCategories(): Promise<
  Array<{ id: number | string; name?: string; code?: string }>
> {
  const reply = await apiClient.get('/presets/categories');
  return Array.isArray(reply?.categories) ? reply.categories : [];
}

const presetPath = (id: number | string) => '/presets/' + encodeURIComponent(String(id));

export const createPreset = (body: unknown): Promise<any> => apiClient.post('/presets', body);
export const updatePreset = (id: number | string, body: unknown): Promise<any> =>
  apiClient.put(presetPath(id), body);
export const deletePreset = (id: number | string): Promise<any> => apiClient.delete(presetPath(id));

export const presetsApi = { getPresets, getPresetCategories, createPreset, updatePreset, deletePreset };
