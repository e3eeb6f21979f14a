// The super detail page's own endpoints: the saved sets and their tasks, a short video made from one
// picture, and the prompt-template reads by function and option. Tests fill `state.detailPage.sets` and
// read `state.detailPage.videoRequests`; failures come from the switches like everywhere else.
import { HttpError } from '../lib/router.mjs';
import { hostedBytes } from '../lib/pictures.mjs';
import { clipBytes } from '../lib/media.mjs';

const FUNCTIONS = [
  { functionKey: 'detail_product', functionName: '商品' },
  { functionKey: 'detail_brand', functionName: '品牌' },
  { functionKey: 'detail_lighting', functionName: '灯光' },
  { functionKey: 'detail_composition', functionName: '构图' },
  { functionKey: 'detail_color', functionName: '配色' },
];

const OPTIONS = {
  detail_product: [{ optionKey: '通用', optionName: '通用' }],
  detail_brand: [
    { optionKey: '通用', optionName: '通用' },
    { optionKey: '高端', optionName: '高端' },
  ],
  detail_lighting: [{ optionKey: '通用', optionName: '通用' }],
  detail_composition: [{ optionKey: '通用', optionName: '通用' }],
  // Colour options without service templates: the page falls back to its own colour texts.
  detail_color: [
    { optionKey: '通用', optionName: '通用' },
    { optionKey: '莫兰迪色系', optionName: '莫兰迪色系' },
  ],
};

const template = (id, functionKey, optionKey, name, prompt, isDefault) => ({
  id,
  functionKey,
  templateKey: `${functionKey}_${optionKey}_${id}`,
  templateName: name,
  prompt,
  negativePrompt: '',
  description: '',
  optionKey,
  isDefault,
  isSystem: true,
  version: 1,
  createdAt: '2026-01-01T00:00:00Z',
  updatedAt: '2026-01-01T00:00:00Z',
});

function seed() {
  return {
    sets: [],
    videoRequests: [],
    templates: [
      template(101, 'detail_product', '通用', '商品事实提取', '提取商品的材质、结构与卖点。', true),
      template(201, 'detail_brand', '通用', '品牌气质', '分析品牌的灯光与版式气质。', true),
      template(202, 'detail_brand', '通用', '品牌克制版', '品牌只取色彩与留白。', false),
      template(203, 'detail_brand', '高端', '高端品牌', '高端品牌的光影与质感。', true),
      template(301, 'detail_lighting', '通用', '柔光', '柔和均匀的商业光。', true),
    ],
    activeTemplateIds: { 'detail_brand/通用': 201 },
  };
}

export default function register(r, { state }) {
  state.detailPage = seed();
  const d = () => state.detailPage;

  // The sets a user generated on the super detail page, as the service keeps them: that user's
  // `detail_page_generate` tasks in submission order, a new set starting where a position comes again or
  // after a pause of two minutes; newest first, after them the seeded sets.
  const RUN_GAP_MS = 120000;
  const generatedSets = (user) => {
    const tasks = [...state.tasks.values()]
      .filter((t) => t.taskType === 'detail_page_generate' && (!user || t.userId === user.id))
      .sort((a, b) => a.id - b.id);
    const runs = [];
    for (const t of tasks) {
      const position = String(t.params?.position_id ?? t.params?.extra?.position_id ?? '');
      const at = Date.parse(t.createdAt);
      const run = runs.at(-1);
      if (!run || run.positions.has(position) || at - run.last > RUN_GAP_MS) {
        runs.push({ first: t, last: at, positions: new Set([position]), tasks: [t] });
      } else {
        run.positions.add(position);
        run.tasks.push(t);
        run.last = at;
      }
    }
    return runs.reverse().map((run) => ({
      taskNo: 'DP' + run.first.id,
      productName: String(run.first.params?.product_name ?? run.first.params?.productName ?? ''),
      createdAt: run.first.createdAt,
      params: {},
      tasks: run.tasks.map((t) => ({
        task_id: t.id,
        position_id: String(t.params?.position_id ?? t.params?.extra?.position_id ?? ''),
        position_label: String(t.params?.position_label ?? t.params?.extra?.position_label ?? ''),
        status: t.status,
        result_url: t.resultLocalPaths?.[0] ?? '',
        error: t.errorMessage || undefined,
      })),
    }));
  };
  const allSets = (user) => [...generatedSets(user), ...d().sets];

  r.get('/detail-page/saved-sets', ({ query, user }) => {
    const limit = Math.max(0, Number(query.limit ?? 30) || 30);
    const offset = Math.max(0, Number(query.offset ?? 0) || 0);
    const sets = allSets(user).map(({ tasks: _tasks, ...s }) => s);
    return { success: true, total: sets.length, sets: sets.slice(offset, offset + limit) };
  });

  r.get('/detail-page/tasks/:taskNo', ({ params, user }) => {
    const set = allSets(user).find((s) => String(s.taskNo) === params.taskNo);
    if (!set) throw new HttpError(404, '套图不存在');
    return { success: true, tasks: set.tasks ?? [] };
  });

  // A real short mp4 from a picture the service can read (an upload, a result or a data address).
  r.post('/detail-page/generate-video', async ({ body, origin }) => {
    const imageUrl = String(body?.image_url ?? '');
    d().videoRequests.push({ ...body });
    if (!hostedBytes(state, imageUrl)) return { success: false, message: '无法读取图片地址' };
    const name = `detail-video-${d().videoRequests.length}.mp4`;
    state.uploads.set(name, { type: 'video/mp4', bytes: await clipBytes(2) });
    return { success: true, video_url: `${state.hostedImageBase ?? origin}/api/v1/media/uploads/${name}` };
  });

  r.get('/detail-page/templates/functions', () => ({ success: true, items: FUNCTIONS }));
  r.get('/detail-page/templates/options/:functionKey', ({ params }) => ({
    success: true,
    options: OPTIONS[params.functionKey] ?? [],
  }));
  r.get('/detail-page/templates/option-templates', ({ query }) => {
    const f = String(query.functionKey ?? '');
    const o = String(query.optionKey ?? '');
    const templates = d().templates.filter((t) => t.functionKey === f && t.optionKey === o);
    return { success: true, templates, activeTemplateId: d().activeTemplateIds[`${f}/${o}`] ?? null };
  });
}
