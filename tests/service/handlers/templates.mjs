// Workflow templates and the prompt templates of users.
import { HttpError } from '../lib/router.mjs';

export default function register(r, { state }) {
  const find = (id) => {
    const t = state.workflowTemplates.find((x) => String(x.id) === String(id));
    if (!t) throw new HttpError(404, '模板不存在');
    return t;
  };
  r.get('/templates', () => state.workflowTemplates);
  r.get('/templates/:id', ({ params }) => find(params.id));
  r.post('/templates', ({ body }) => {
    if (!body?.name) throw new HttpError(422, [{ loc: ['body', 'name'], msg: '名称不能为空' }]);
    const t = {
      id: state.nextTemplateId++,
      name: body.name,
      description: body.description ?? '',
      category: body.category ?? '',
      tags: body.tags ?? [],
      nodes: body.nodes ?? [],
      edges: body.edges ?? [],
      isSystem: false,
      usageCount: 0,
    };
    state.workflowTemplates.push(t);
    return t;
  });
  // System templates are the service's own: neither changed nor deleted.
  const custom = (id) => {
    const t = find(id);
    if (t.isSystem) throw new HttpError(403, '系统模板不可修改');
    return t;
  };
  r.put('/templates/:id', ({ params, body }) => {
    const t = custom(params.id);
    for (const k of ['name', 'description', 'category', 'tags']) if (body?.[k] !== undefined) t[k] = body[k];
    return t;
  });
  r.delete('/templates/:id', ({ params }) => {
    custom(params.id);
    state.workflowTemplates = state.workflowTemplates.filter((x) => String(x.id) !== params.id);
    return { success: true };
  });

  // Prompt templates for users.
  const fns = () => state.promptTemplateFunctions;
  const allTemplates = () =>
    fns().flatMap((f) => f.templates.map((t) => ({ ...t, functionKey: f.functionKey })));
  const render = (template, variables) =>
    String(template ?? '').replace(/\{\{\s*(\w+)\s*\}\}/g, (_, k) =>
      variables && variables[k] !== undefined ? String(variables[k]) : '',
    );
  r.get('/prompt-templates/sync-check', () => ({ success: true, needsSync: false, version: 1 }));
  r.post('/prompt-templates/sync', ({ body }) => ({
    success: true,
    received: Array.isArray(body) ? body.length : 0,
  }));
  r.get('/prompt-templates/functions', () => ({
    success: true,
    data: fns().map(({ templates, ...f }) => ({ ...f, templateCount: templates.length })),
  }));
  r.get('/prompt-templates/functions/:key', ({ params }) => {
    const f = fns().find((x) => x.functionKey === params.key);
    if (!f) throw new HttpError(404, '功能不存在');
    return {
      success: true,
      data: { functionKey: f.functionKey, functionName: f.functionName, templates: f.templates },
    };
  });
  r.get('/prompt-templates/templates', () => ({ success: true, data: allTemplates() }));
  r.get('/prompt-templates/templates/:id', ({ params }) => {
    const t = allTemplates().find((x) => String(x.id) === params.id);
    if (!t) throw new HttpError(404, '模板不存在');
    return { success: true, data: t };
  });
  r.post('/prompt-templates/templates/:id/render', ({ params, body }) => {
    const t = allTemplates().find((x) => String(x.id) === params.id);
    if (!t) throw new HttpError(404, '模板不存在');
    return { success: true, rendered: render(t.userPromptTemplate, body) };
  });
  r.post('/prompt-templates/render-by-key/:key', ({ params, body }) => {
    const f = fns().find((x) => x.functionKey === params.key);
    const t = f?.templates.find((x) => x.isDefault) ?? f?.templates[0];
    if (!t) throw new HttpError(404, '功能不存在');
    return { success: true, rendered: render(t.userPromptTemplate, body) };
  });
}
