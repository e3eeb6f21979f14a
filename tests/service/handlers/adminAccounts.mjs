// Points accounts and plans as administrators run them, over the same users and plans that sign-in, the
// account pages and the recharge dialog read: manual points and plan grants with their ledger, account
// status and archiving, and the plans for sale.
import { HttpError } from '../lib/router.mjs';

const STATUSES = ['active', 'disabled', 'deactivated'];
const PLAN_TYPES = ['monthly', 'yearly', 'topup'];

/** The four plans that "seed-defaults" adds when their code is missing (`force` rewrites all but `code`). */
const DEFAULT_PLANS = [
  { code: 'monthly-basic', name: '月度会员', planType: 'monthly', monthlyPrice: '99', includedPoints: 3000 },
  {
    code: 'monthly-pro',
    name: '专业月度会员',
    planType: 'monthly',
    monthlyPrice: '199',
    includedPoints: 8000,
  },
  {
    code: 'yearly-basic',
    name: '年度会员',
    planType: 'yearly',
    monthlyPrice: '83',
    yearPrice: '999',
    includedPoints: 3000,
  },
  {
    code: 'topup',
    name: '翎币充值',
    planType: 'topup',
    includedPoints: 0,
    rechargeOptions: [50, 100, 200],
    defaultRecharge: 100,
    minRecharge: 1,
    pointsPerYuan: 25,
    discountRate: 0,
  },
];

const day = (d) => d.toISOString().slice(0, 10);
function addMonths(date, n) {
  const d = new Date(date);
  d.setUTCMonth(d.getUTCMonth() + n);
  return d;
}

function accountOf(user) {
  const p = user.points ?? {};
  return {
    userId: user.id,
    username: user.username,
    phone: user.phone ?? '',
    email: user.email ?? '',
    planType: p.planType && p.planType !== 'free' ? p.planType : undefined,
    planStart: p.planStart || undefined,
    planExpires: p.planExpires || undefined,
    balance: p.balance ?? 0,
    resourcePack: p.resourcePack ?? 0,
    monthlyQuota: p.monthlyQuota ?? 0,
    monthlyConsumed: p.monthlyConsumed ?? 0,
    status: user.status ?? 'active',
    createdAt: user.createdAt,
  };
}

const page = (list, query) => {
  const size = Math.max(1, Number(query.pageSize ?? 20));
  const from = (Math.max(1, Number(query.page ?? 1)) - 1) * size;
  return list.slice(from, from + size);
};

export default function register(r, { state }) {
  // Seeded ledger and consumption rows: one opening grant and one finished drawing per seeded buyer.
  const buyers = state.users.filter((u) => u.username.startsWith('buyer'));
  state.pointTransactions = buyers.map((u, i) => ({
    id: i + 1,
    createdAt: u.createdAt,
    userId: u.id,
    username: u.username,
    type: 'bonus',
    typeLabel: '赠送',
    amount: u.points.balance,
    balanceAfter: u.points.balance,
    remark: '注册赠送',
  }));
  let nextTransactionId = state.pointTransactions.length + 1;
  const seededConsumption = buyers.map((u, i) => ({
    id: 100000 + i,
    createdAt: u.createdAt,
    userId: u.id,
    username: u.username,
    taskTypeLabel: '超能主图',
    modelName: 'nano-banana-2',
    resolution: '1K',
    pointsCost: 10,
    refunded: false,
    pointsBefore: u.points.balance + 10,
    pointsAfter: u.points.balance,
    status: 'COMPLETED',
  }));
  const userById = (id) => {
    const u = state.users.find((x) => String(x.id) === String(id));
    if (!u) throw new HttpError(404, '用户不存在');
    return u;
  };
  const ledger = (user, typeLabel, amount, remark) => {
    state.pointTransactions.unshift({
      id: nextTransactionId++,
      createdAt: new Date().toISOString(),
      userId: user.id,
      username: user.username,
      type: typeLabel === '手动调整' ? 'manual_adjust' : 'bonus',
      typeLabel,
      amount,
      balanceAfter: user.points.balance,
      remark,
    });
  };
  const setStatus = (user, status) => {
    user.status = status;
    user.disabled = status !== 'active';
    if (user.disabled) {
      for (const [token, id] of state.sessions) if (id === user.id) state.sessions.delete(token);
    }
  };

  r.get('/admin/points/stats', () => {
    const users = state.users;
    const sum = (f) => users.reduce((s, u) => s + (Number(u.points?.[f]) || 0), 0);
    const plan = (t) => users.filter((u) => [t, t + 'ly'].includes(u.points?.planType)).length;
    return {
      success: true,
      totalAccounts: users.length,
      totalBalance: sum('balance'),
      todayConsumption: 0,
      recentConsumeCount: 0,
      totalResourcePack: sum('resourcePack'),
      monthlySubscriptions: plan('month'),
      yearlySubscriptions: users.filter((u) => ['year', 'yearly'].includes(u.points?.planType)).length,
    };
  });

  r.get('/admin/points/accounts', ({ query }) => {
    let list = state.users.map(accountOf);
    if (query.include_archived !== 'true') list = list.filter((a) => a.status !== 'archived');
    if (query.status) list = list.filter((a) => a.status === query.status);
    if (query.search) {
      const s = String(query.search).toLowerCase();
      list = list.filter((a) =>
        [a.userId, a.username, a.phone, a.email].some((v) =>
          String(v ?? '')
            .toLowerCase()
            .includes(s),
        ),
      );
    }
    return { success: true, accounts: page(list, query), total: list.length };
  });

  r.get('/admin/points/account/:id', ({ params }) => ({
    success: true,
    account: accountOf(userById(params.id)),
  }));

  r.post('/admin/points/adjust', ({ body }) => {
    const user = userById(body?.userId);
    const amount = body?.amount;
    if (!Number.isInteger(amount) || amount <= 0) throw new HttpError(422, '数量必须是正整数');
    if (!['add', 'subtract'].includes(body?.action)) throw new HttpError(422, 'action 无效');
    const delta = body.action === 'add' ? amount : -amount;
    if ((user.points.resourcePack ?? 0) + delta < 0) throw new HttpError(400, '资源包余额不足');
    user.points.resourcePack = (user.points.resourcePack ?? 0) + delta;
    user.points.balance = (user.points.balance ?? 0) + delta;
    ledger(user, '手动调整', delta, String(body.remark ?? ''));
    return { success: true, resourcePack: user.points.resourcePack, balance: user.points.balance };
  });

  // The remark carries the period and count: "monthly:<points>:<count>", "yearly:<points>:<count>", "cancel".
  r.post('/admin/points/set_subscription', ({ body }) => {
    const user = userById(body?.userId);
    const remark = String(body?.remark ?? '');
    const p = user.points;
    if (remark === 'cancel') {
      Object.assign(p, {
        planType: 'free',
        monthlyQuota: 0,
        monthlyConsumed: 0,
        planStart: '',
        planExpires: '',
      });
      user.subscription = null;
      ledger(user, '赠送', 0, '取消订阅');
      return { success: true, monthlyQuota: 0 };
    }
    const m = /^(monthly|yearly):(\d+):(\d+)$/.exec(remark);
    if (!m) throw new HttpError(422, '订阅备注格式无效');
    const [, period, , countText] = m;
    const count = Number(countText);
    const quota = Number(body?.amount);
    if (!Number.isInteger(quota) || quota < 0 || count < 1 || count > 60)
      throw new HttpError(422, '订阅参数无效');
    const start = new Date();
    const months = period === 'yearly' ? 12 * count : count;
    Object.assign(p, {
      planType: period,
      monthlyQuota: quota,
      monthlyConsumed: 0,
      planStart: day(start),
      planExpires: day(addMonths(start, months)),
    });
    ledger(user, '赠送', quota, remark);
    return { success: true, monthlyQuota: quota };
  });

  r.get('/admin/points/transactions', ({ query }) => {
    let list = state.pointTransactions;
    if (query.userId) list = list.filter((t) => String(t.userId) === String(query.userId));
    if (query.txType) list = list.filter((t) => t.type === query.txType);
    return { success: true, transactions: page(list, query), total: list.length };
  });

  r.get('/admin/points/consumption', ({ query }) => {
    let list = (state.billingRecords ?? []).map((b) => ({
      id: b.id,
      createdAt: b.createdAt,
      userId: b.userId,
      username: state.users.find((u) => u.id === b.userId)?.username ?? '',
      taskTypeLabel: b.taskType ?? '',
      modelName: b.modelName ?? '',
      resolution: b.resolution ?? '',
      pointsCost: b.pointsCost ?? 0,
      refunded: b.kind === 'refunded',
      status: b.kind === 'refunded' ? 'REFUNDED' : 'COMPLETED',
    }));
    list = [...list, ...seededConsumption];
    if (query.userId) list = list.filter((c) => String(c.userId) === String(query.userId));
    return { success: true, records: page(list, query), total: list.length };
  });

  r.put('/admin/points/user/:userId/status', ({ params, body }) => {
    const user = userById(params.userId);
    if (!STATUSES.includes(body?.status)) throw new HttpError(422, '状态无效');
    setStatus(user, body.status);
    user.statusReason = String(body.reason ?? '');
    return { success: true, status: user.status };
  });

  r.post('/admin/points/user/:userId/archive', ({ params, body, user: admin }) => {
    const user = userById(params.userId);
    if (user.id === admin.id) throw new HttpError(400, '不能归档当前管理员');
    setStatus(user, 'archived');
    user.archive = { reason: String(body?.reason ?? ''), archivedAt: new Date().toISOString() };
    return { success: true };
  });

  r.get('/admin/points/archived', ({ query }) => {
    const list = state.users
      .filter((u) => u.status === 'archived')
      .map((u) => ({ id: u.id, userId: u.id, username: u.username, ...u.archive }));
    return { success: true, items: page(list, query), total: list.length };
  });

  const removeUser = (user) => {
    state.users.splice(state.users.indexOf(user), 1);
    for (const [token, id] of state.sessions) if (id === user.id) state.sessions.delete(token);
  };

  r.delete('/admin/points/archived/:id', ({ params }) => {
    const user = userById(params.id);
    if (user.status !== 'archived') throw new HttpError(400, '用户未归档');
    removeUser(user);
    return { success: true };
  });

  r.delete('/admin/points/user/:userId', ({ params, user: admin }) => {
    const user = userById(params.userId);
    if (user.id === admin.id) throw new HttpError(400, '不能删除当前管理员');
    removeUser(user);
    return { success: true, message: `用户「${user.username}」已永久删除` };
  });

  // Plans.
  let nextPlanId = Math.max(0, ...state.plans.map((p) => Number(p.id) || 0)) + 1;
  const planById = (id) => {
    const p = state.plans.find((x) => String(x.id) === String(id));
    if (!p) throw new HttpError(404, '套餐不存在');
    return p;
  };
  const checkedPlan = (body) => {
    if (!body || typeof body !== 'object') throw new HttpError(422, '请求体必须是对象');
    if (body.planType !== undefined && !PLAN_TYPES.includes(body.planType))
      throw new HttpError(422, [{ loc: ['body', 'planType'], msg: 'planType 无效' }]);
    if (body.code !== undefined && body.code !== '' && !/^[a-z0-9_-]+$/.test(body.code))
      throw new HttpError(422, [{ loc: ['body', 'code'], msg: '编码只能包含小写字母、数字、_ 和 -' }]);
    return body;
  };

  r.get('/admin/subscription-plans', ({ query }) => {
    let plans = state.plans;
    if (query.is_active === 'true') plans = plans.filter((p) => p.isActive !== false);
    return { success: true, plans: structuredClone(plans) };
  });

  r.post('/admin/subscription-plans', ({ body }) => {
    const write = checkedPlan(body);
    if (typeof write.name !== 'string' || !write.name.trim())
      throw new HttpError(422, [{ loc: ['body', 'name'], msg: '名称为必填' }]);
    const id = nextPlanId++;
    const code = write.code || `plan-${id}`;
    if (state.plans.some((p) => p.code === code)) throw new HttpError(400, '编码已存在: ' + code);
    const plan = { isActive: true, sortOrder: 0, ...write, id, code };
    state.plans.push(plan);
    return { success: true, plan: structuredClone(plan) };
  });

  r.post('/admin/subscription-plans/seed-defaults', ({ query }) => {
    const force = query.force === 'true';
    const summary = { created_count: 0, skipped_count: 0, updated_count: 0, total_plans: 0 };
    for (const d of DEFAULT_PLANS) {
      const existing = state.plans.find((p) => p.code === d.code);
      if (existing && force) {
        Object.assign(existing, structuredClone(d));
        summary.updated_count++;
      } else if (existing) summary.skipped_count++;
      else {
        state.plans.push({ isActive: true, sortOrder: 0, ...structuredClone(d), id: nextPlanId++ });
        summary.created_count++;
      }
    }
    summary.total_plans = state.plans.length;
    return { success: true, summary };
  });

  r.patch('/admin/subscription-plans/:id', ({ params, body }) => {
    const plan = planById(params.id);
    const write = checkedPlan(body);
    if (write.code !== undefined && write.code !== plan.code)
      throw new HttpError(400, '套餐编码创建后不可修改');
    Object.assign(plan, write);
    return { success: true, plan: structuredClone(plan) };
  });

  r.delete('/admin/subscription-plans/:id', ({ params, query }) => {
    const plan = planById(params.id);
    if (query.hard === 'true') {
      if ((state.orders ?? []).some((o) => String(o.planId) === String(plan.id)))
        throw new HttpError(400, '该套餐已被订单引用，无法物理删除');
      state.plans.splice(state.plans.indexOf(plan), 1);
    } else plan.isActive = false;
    return { success: true };
  });
}
