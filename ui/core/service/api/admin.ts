// Administrative-module wrappers that every signed-in user's interface calls, plus the two capability
// tests over a given matrix. The administrators' own wrappers join this module.
import { apiClient } from '../apiClient';
import {
  checkModelCapabilities,
  modelSupports,
  type ModelConfig,
  type TaskTypeConfig,
} from '@core/catalogue/models-config';

export interface ListReply<T> {
  success?: boolean;
  items?: T[];
  [extra: string]: unknown;
}

export interface SystemInitReply {
  success?: boolean;
  models?: ModelConfig[];
  capability_matrix?: Record<string, string[]>;
  system_config?: Record<string, unknown>;
  user?: { points_balance?: number };
  timestamp?: number;
  [extra: string]: unknown;
}

/** GET /task-types, passing the argument as the query. */
export function getPublicTaskTypeConfigs(
  params?: Record<string, unknown>,
): Promise<ListReply<TaskTypeConfig>> {
  return apiClient.get('/task-types', params ? { params } : undefined);
}

/** GET /task-types/available: task type to boolean; a missing entry counts as available. */
export function getAvailableTaskTypes(): Promise<{ success?: boolean; available?: Record<string, boolean> }> {
  return apiClient.get('/task-types/available');
}

/** GET /admin/models, passing the argument as the query. */
export function getModels(params?: Record<string, unknown>): Promise<ListReply<ModelConfig>> {
  return apiClient.get('/admin/models', params ? { params } : undefined);
}

export function systemInit(): Promise<SystemInitReply> {
  return apiClient.get('/admin/models/system/init');
}

export function getActiveAnnouncements(): Promise<any> {
  return apiClient.get('/admin/announcements/active');
}

export function getAdminAlerts(): Promise<any> {
  return apiClient.get('/admin/announcements/admin-alerts');
}

/** GET /billing/records with the caller's query. */
export function getBillingRecords(params?: Record<string, unknown>): Promise<any> {
  return apiClient.get('/billing/records', params ? { params } : undefined);
}

export { modelSupports, checkModelCapabilities };

export const adminApi = {
  getPublicTaskTypeConfigs,
  getAvailableTaskTypes,
  getModels,
  systemInit,
  getActiveAnnouncements,
  getAdminAlerts,
  getBillingRecords,
  modelSupports,
  checkModelCapabilities,
};
