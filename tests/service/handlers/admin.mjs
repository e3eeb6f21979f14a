// The administrative paths that every signed-in user's interface calls: the model list, the system
// initialisation and the announcements.
function capabilityMatrix(models) {
  return Object.fromEntries(
    models.map((m) => [
      m.model_name,
      (m.capabilities ?? []).map((c) => (typeof c === 'string' ? c : c.capability)),
    ]),
  );
}

export default function register(r, { state }) {
  r.get('/admin/models', ({ query }) => {
    let items = state.models;
    if (query.is_active !== undefined)
      items = items.filter((m) => String(m.is_active !== false) === String(query.is_active));
    if (query.model_type) items = items.filter((m) => m.model_type === query.model_type);
    return { success: true, items };
  });

  r.get('/admin/models/system/init', ({ user }) => {
    const models = state.models.filter((m) => m.is_active !== false);
    return {
      success: true,
      models,
      capability_matrix: capabilityMatrix(models),
      system_config: {
        default_model: 'nano-banana-2',
        min_balance: 0,
        max_batch_size: 10,
        supported_modes: ['text2img', 'img2img'],
      },
      user: { points_balance: user.points.balance },
      timestamp: Date.now(),
    };
  });

  // Public announcements in the service's order; an entry without `is_active` counts as active.
  r.get('/admin/announcements/active', () => ({
    success: true,
    items: state.announcements.filter((a) => a.is_active !== false),
  }));

  r.get(
    '/admin/announcements/admin-alerts',
    () => ({
      success: true,
      items: state.adminAlerts.map((a) => ({ type: 'admin_alert', ...a })),
    }),
    { auth: 'admin' },
  );

  r.get('/billing/records', ({ user, query }) => {
    const records = (state.billingRecords ?? []).filter((b) => b.userId === user.id || user.isAdmin);
    const limit = Number(query.limit ?? 50);
    return { success: true, records: records.slice(0, limit), total: records.length };
  });
}
