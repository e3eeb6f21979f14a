// The administrative reads that every signed-in user's interface calls besides the model list and the
// system initialisation (adminModels.mjs): the announcements and the billing records.
export default function register(r, { state }) {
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
