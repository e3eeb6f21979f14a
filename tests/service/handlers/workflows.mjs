// Workflow runs made from templates: a run starts as DRAFT; starting it runs the template's first node,
// each completed node runs the next one (along its outgoing edge, else in template order) and the last
// completes the run. With the setting `pauseWorkflows` a started or advanced run is PAUSED instead of
// RUNNING (its node keeps running). Runs belong to the user who made them.
import { HttpError } from '../lib/router.mjs';

const now = () => new Date().toISOString();

export default function register(r, { state }) {
  const own = (user, id) => {
    const run = state.workflows.find((w) => String(w.id) === String(id));
    if (!run || (run.userId !== user.id && !user.isAdmin)) throw new HttpError(404, '工作流不存在');
    return run;
  };
  const templateOf = (run) => state.workflowTemplates.find((t) => String(t.id) === String(run.templateId));
  const view = (run) => {
    const { userId: _u, nodeStates: _n, outputs: _o, ...rest } = run;
    return rest;
  };
  const nextNode = (template, nodeId) => {
    const nodes = template?.nodes ?? [];
    const edge = (template?.edges ?? []).find((e) => e.source === nodeId);
    if (edge && nodes.some((n) => n.id === edge.target)) return edge.target;
    const at = nodes.findIndex((n) => n.id === nodeId);
    return at >= 0 && at + 1 < nodes.length ? nodes[at + 1].id : null;
  };
  const runNode = (run, nodeId) => {
    run.currentNodeId = nodeId;
    run.nodeStates.push({
      nodeId,
      status: 'RUNNING',
      startedAt: now(),
      finishedAt: null,
      errorMessage: null,
    });
    run.status = state.settings.pauseWorkflows ? 'PAUSED' : 'RUNNING';
  };
  const finish = (run) => {
    run.status = 'COMPLETED';
    run.progress = 100;
    run.finishedAt = now();
  };

  r.get('/workflows', ({ user }) => state.workflows.filter((w) => w.userId === user.id).map(view));
  r.get('/workflows/:id', ({ params, user }) => view(own(user, params.id)));
  r.get('/workflows/:id/status', ({ params, user }) => {
    const run = own(user, params.id);
    return { workflow: view(run), nodes: run.nodeStates };
  });
  r.post('/workflows/from-template/:templateId', ({ params, body, user }) => {
    const template = state.workflowTemplates.find((t) => String(t.id) === params.templateId);
    if (!template) throw new HttpError(404, '模板不存在');
    template.usageCount = (template.usageCount ?? 0) + 1;
    const id = state.nextWorkflowId++;
    const run = {
      id,
      userId: user.id,
      name: body?.name || template.name,
      status: 'DRAFT',
      progress: 0,
      taskNo: `WF-${id}`,
      templateId: template.id,
      currentNodeId: null,
      createdAt: now(),
      startedAt: null,
      finishedAt: null,
      errorMessage: null,
      nodeStates: [],
      outputs: {},
    };
    state.workflows.push(run);
    return view(run);
  });
  r.post('/workflows/:id/start', ({ params, user }) => {
    const run = own(user, params.id);
    if (run.status !== 'DRAFT') throw new HttpError(400, '只能启动草稿状态的工作流');
    run.startedAt = now();
    const first = templateOf(run)?.nodes?.[0]?.id;
    if (first === undefined) finish(run);
    else runNode(run, first);
    return { success: true, workflow: view(run) };
  });
  r.post('/workflows/:id/nodes/:nodeId/complete', ({ params, body, user }) => {
    const run = own(user, params.id);
    const node = run.nodeStates.find((n) => n.nodeId === params.nodeId && n.status === 'RUNNING');
    if (!node) throw new HttpError(400, '节点未在运行');
    node.status = 'SUCCESS';
    node.finishedAt = now();
    run.outputs[params.nodeId] = body?.outputData;
    const template = templateOf(run);
    const total = template?.nodes?.length ?? 1;
    const done = run.nodeStates.filter((n) => n.status === 'SUCCESS').length;
    run.progress = Math.min(100, Math.round((done / total) * 100));
    const next = nextNode(template, params.nodeId);
    if (next === null || run.nodeStates.some((n) => n.nodeId === next)) finish(run);
    else runNode(run, next);
    return { success: true };
  });
}
