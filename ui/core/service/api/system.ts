// The system endpoints: status, cloud health, the administrator's service actions, the sidebar's function
// switches, the user's billing records and the client update (its check and its publication).
import { apiClient } from '../apiClient';

export const getSystemStatus = (): Promise<any> => apiClient.get('/system/status');
export const getCloudHealth = (): Promise<any> => apiClient.get('/system/cloud_health');
/** A service action by its path (for example `/system/restart/celery`). */
export const runSystemAction = (path: string): Promise<any> => apiClient.post(path);

export const getSidebarStatus = (): Promise<any> => apiClient.get('/function-entries/sidebar/status');

export const getBillingRecords = (limit: number): Promise<any> =>
  apiClient.get('/usage/billing-records', { params: { limit } });

export const getUpdateInfo = (): Promise<any> => apiClient.get('/ambermoor/update/info');
export const checkUpdate = (): Promise<any> => apiClient.get('/ambermoor/update/check');
export const getUpdateFiles = (): Promise<any> => apiClient.get('/ambermoor/update/files');
export const publishUpdate = (form: FormData): Promise<any> =>
  apiClient.post('/ambermoor/update/publish', form);
export const clearPublishedUpdate = (): Promise<any> => apiClient.post('/ambermoor/update/config/clear');
export const deleteUpdateFile = (form: FormData): Promise<any> =>
  apiClient.post('/ambermoor/update/files/delete', form);
