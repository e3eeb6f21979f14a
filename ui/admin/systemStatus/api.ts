// The system-status console's service calls: the status, the cloud health and the service actions.
import { getCloudHealth, getSystemStatus, runSystemAction } from '@core/service/api/system';

export { getCloudHealth, getSystemStatus };

/** One service action: `kind` (restart, clear, …) on `target`. */
export const runServiceAction = (kind: string, target: string): Promise<any> =>
  runSystemAction(`/system/${kind}/${target}`);
