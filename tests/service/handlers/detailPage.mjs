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

  r.get('/detail-page/saved-sets', ({ query }) => {
    const limit = Math.max(0, Number(query.limit ?? 30) || 30);
    const offset = Math.max(0, Number(query.offset ?? 0) || 0);
    const sets = d().sets.map(({ tasks: _tasks, ...s }) => s);
    return { success: true, total: sets.length, sets: sets.slice(offset, offset + limit) };
  });

  r.get('/detail-page/tasks/:taskNo', ({ params }) => {
    const set = d().sets.find((s) => String(s.taskNo) === params.taskNo);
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
