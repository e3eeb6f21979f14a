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

export const presetsApi = { getPresets, getPresetCategories };
