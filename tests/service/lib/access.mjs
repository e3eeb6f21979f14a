// Who may call each route under the administrative paths: "admin" (a seller's token answers 403) or
// "shared" (every signed-in user; such replies carry no provider keys). The router refuses to register a
// route under these paths that the table does not name, so no endpoint lands without its check.

/** Paths whose routes must be named in the table. */
export function isAdministrativePath(path) {
  return (
    /^\/(admin|automation|system|ambermoor|presets|billing)(\/|$)/.test(path) ||
    path.startsWith('/tasks/admin/')
  );
}

const A = 'admin';
const S = 'shared';

/** [method, path as registered, role]. */
export const ACCESS_TABLE = [
  // Model catalogue.
  ['GET', '/admin/models', S],
  ['GET', '/admin/models/system/init', S],
  ['GET', '/admin/models/system/capabilities', A],
  ['GET', '/admin/models/meta/param-types', A],
  ['GET', '/admin/models/meta/model-types', A],
  ['GET', '/admin/models/meta/providers', A],
  ['GET', '/admin/models/presets/examples', A],
  ['POST', '/admin/models/seed', A],
  ['POST', '/admin/models/auto-configure', A],
  ['POST', '/admin/models', A],
  ['GET', '/admin/models/:id', A],
  ['PATCH', '/admin/models/:id', A],
  ['DELETE', '/admin/models/:id', A],
  ['GET', '/admin/models/:id/api-key', A],
  ['POST', '/admin/models/:id/test', A],
  ['POST', '/admin/models/:id/query-capabilities', A],
  // Provider keys and key groups.
  ['GET', '/admin/api-keys/groups', A],
  ['GET', '/admin/api-keys', A],
  ['GET', '/admin/api-keys/:id', A],
  ['POST', '/admin/api-keys', A],
  ['PATCH', '/admin/api-keys/:id', A],
  ['DELETE', '/admin/api-keys/:id', A],
  // Billing.
  ['GET', '/admin/billing-rules', A],
  ['PATCH', '/admin/billing-rules', A],
  ['GET', '/billing/records', S],
  // Task types.
  ['GET', '/admin/task-types', A],
  ['POST', '/admin/task-types', A],
  ['GET', '/admin/task-types/detect', A],
  ['POST', '/admin/task-types/batch-create', A],
  ['PATCH', '/admin/task-types/:id', A],
  ['DELETE', '/admin/task-types/:id', A],
  // Plans.
  ['GET', '/admin/subscription-plans', A],
  ['POST', '/admin/subscription-plans', A],
  ['POST', '/admin/subscription-plans/seed-defaults', A],
  ['PATCH', '/admin/subscription-plans/:id', A],
  ['DELETE', '/admin/subscription-plans/:id', A],
  // Announcements.
  ['GET', '/admin/announcements/active', S],
  ['GET', '/admin/announcements/admin-alerts', A],
  ['GET', '/admin/announcements', A],
  ['POST', '/admin/announcements', A],
  ['PUT', '/admin/announcements/:id', A],
  ['DELETE', '/admin/announcements/:id', A],
  // Points and accounts.
  ['GET', '/admin/points/stats', A],
  ['GET', '/admin/points/accounts', A],
  ['GET', '/admin/points/account/:id', A],
  ['POST', '/admin/points/adjust', A],
  ['POST', '/admin/points/set_subscription', A],
  ['GET', '/admin/points/transactions', A],
  ['GET', '/admin/points/consumption', A],
  ['PUT', '/admin/points/user/:userId/status', A],
  ['POST', '/admin/points/user/:userId/archive', A],
  ['GET', '/admin/points/archived', A],
  ['DELETE', '/admin/points/archived/:id', A],
  ['DELETE', '/admin/points/user/:userId', A],
  // Function entries.
  ['GET', '/admin/function-entries', A],
  ['POST', '/admin/function-entries', A],
  ['POST', '/admin/function-entries/batch', A],
  ['GET', '/admin/function-entries/:id', A],
  ['PUT', '/admin/function-entries/:id', A],
  ['DELETE', '/admin/function-entries/:id', A],
  // Prompt templates.
  ['GET', '/admin/prompt-templates/functions', A],
  ['POST', '/admin/prompt-templates/functions', A],
  ['GET', '/admin/prompt-templates/functions/:id', A],
  ['PATCH', '/admin/prompt-templates/functions/:id', A],
  ['DELETE', '/admin/prompt-templates/functions/:id', A],
  ['GET', '/admin/prompt-templates/templates', A],
  ['POST', '/admin/prompt-templates/templates', A],
  ['GET', '/admin/prompt-templates/templates/:id', A],
  ['PATCH', '/admin/prompt-templates/templates/:id', A],
  ['DELETE', '/admin/prompt-templates/templates/:id', A],
  ['POST', '/admin/prompt-templates/templates/:id/set-default', A],
  ['POST', '/admin/prompt-templates/templates/:id/clone', A],
  // Style presets: the lists are read by every user, the writes are the administrators'.
  ['GET', '/presets/list', S],
  ['GET', '/presets/categories', S],
  ['POST', '/presets', A],
  ['PUT', '/presets/:id', A],
  ['DELETE', '/presets/:id', A],
  // Service health and restarts.
  ['GET', '/system/status', S],
  ['GET', '/system/cloud_health', A],
  ['POST', '/system/restart/:target', A],
  ['POST', '/system/clear/:target', A],
  // Client releases.
  ['GET', '/ambermoor/update/info', S],
  ['GET', '/ambermoor/update/check', S],
  ['GET', '/ambermoor/update/files', A],
  ['POST', '/ambermoor/update/files/delete', A],
  ['POST', '/ambermoor/update/publish', A],
  ['POST', '/ambermoor/update/config/clear', A],
  // Automation runs.
  ['GET', '/automation/runs', A],
  ['POST', '/automation/runs', A],
  ['GET', '/automation/runs/:id', A],
  ['PUT', '/automation/runs/:id', A],
  ['POST', '/automation/runs/:id/steps', A],
  ['PUT', '/automation/runs/:id/steps/:step', A],
  ['POST', '/automation/runs/:id/start', A],
  ['POST', '/automation/runs/:id/cancel', A],
  // The administrators' task views.
  ['GET', '/tasks/admin/recent', A],
  ['POST', '/tasks/admin/cleanup-all', A],
];

const ROLES = new Map(ACCESS_TABLE.map(([method, path, role]) => [`${method} ${path}`, role]));

/**
 * The auth a route gets: its table role decides under the administrative paths (a route there that the
 * table does not name, or that claims another role, is a fault of the stand-in and throws).
 */
export function routeAuth(method, path, declared) {
  if (!isAdministrativePath(path)) return declared ?? 'user';
  const role = ROLES.get(`${method} ${path}`);
  if (!role) throw new Error(`[stand-in] ${method} ${path} lacks a role in the access table`);
  if (role === A) {
    if (declared !== undefined && declared !== A)
      throw new Error(`[stand-in] ${method} ${path} is administrative but declares auth "${declared}"`);
    return A;
  }
  if (declared === A) throw new Error(`[stand-in] ${method} ${path} is shared but declares auth "admin"`);
  return declared ?? 'user';
}
