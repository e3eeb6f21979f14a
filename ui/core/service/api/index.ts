// Endpoint wrappers grouped by resource.
export { authApi } from './auth';
export { adminApi } from './admin';
export { ordersApi } from './orders';
export { presetsApi } from './presets';
