// Prompt improvement and creative expansion (answered as a task whose result is the expanded text).
import { HttpError } from '../lib/router.mjs';
import { createTask } from './tasks.mjs';

export default function register(r, { state }) {
  r.post('/prompts/optimize', ({ body }) => {
    const prompt = String(body?.prompt ?? '').trim();
    if (!prompt) throw new HttpError(422, [{ loc: ['body', 'prompt'], msg: '提示词不能为空' }]);
    const english = body.output_language === 'en';
    if (state.settings.emptyPromptAnswers) return { success: true, optimized_prompt: '' };
    return {
      success: true,
      optimized_prompt: english
        ? `${prompt}, studio lighting, high detail`
        : `${prompt}，柔和棚拍光线，细节丰富，构图简洁`,
    };
  });

  r.post('/prompts/creative-expand', ({ body, user, origin }) => {
    const prompt = String(body?.prompt ?? '').trim();
    if (!prompt) throw new HttpError(422, [{ loc: ['body', 'prompt'], msg: '提示词不能为空' }]);
    const style = body.style_guidance ? `，风格：${body.style_guidance}` : '';
    const { task } = createTask(state, {
      user,
      origin,
      taskType: 'creative',
      prompt,
      params: body,
      text: state.settings.emptyPromptAnswers ? '' : `${prompt}${style}，画面层次丰富，光影自然`,
    });
    return { task_id: task.id };
  });

  // Main-image copy written from the request body: seven tags, and a member the page keeps but ignores.
  r.post('/main-image/copywriting', ({ body }) => {
    state.copywritingBodies = [...(state.copywritingBodies ?? []), body];
    const name = String(body?.product_name ?? '商品');
    const points = Array.isArray(body?.selling_points) ? body.selling_points.map(String) : [];
    const tags = [
      ...points,
      '品质之选',
      '限时特惠',
      '官方正品',
      '极速发货',
      '七天无忧',
      '好评如潮',
      '口碑爆款',
    ];
    return {
      success: true,
      copywriting: {
        mainTitle: `${name}·${body?.mood ?? ''}`,
        subTitle: `${body?.language ?? ''} ${body?.platform ?? ''}`.trim(),
        sellingTags: tags.slice(0, 7),
        cta: '立即抢购',
        mood: '沉浸式',
        rationale: `为 ${body?.main_image_type ?? ''} 而写`,
      },
    };
  });
}
