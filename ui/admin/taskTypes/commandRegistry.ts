// The interface's command entry points: where each command sits (group, location, parent command) and the
// task type it starts. The task-type page uses it to name task ids that have no display name.

export type CommandLocation = 'workflow' | 'button' | 'toolbar' | 'context_menu';

export interface CommandEntry {
  id: string;
  label: string;
  group: string;
  location: CommandLocation;
  parent?: string;
  taskType?: string;
}

const row = (
  id: string,
  label: string,
  group: string,
  location: CommandLocation,
  parent?: string,
  taskType?: string,
): CommandEntry => ({ id, label, group, location, parent, taskType });

/** The buttons inside one page's command: same group, that command as their parent. */
const buttonsOf =
  (group: string, parent: string) =>
  (id: string, label: string, taskType: string): CommandEntry =>
    row(id, label, group, 'button', parent, taskType);
const mainPosterButton = buttonsOf('ecommerce', 'ecommerce-main-poster');
const buyerShowButton = buttonsOf('ecommerce', 'ecommerce-feature-image');
const imageToVideoButton = buttonsOf('media', 'media-image-to-video');

export const commandRegistry: readonly CommandEntry[] = Object.freeze([
  row('send-reference', '发送到参考图', 'gallery-context', 'context_menu'),
  row('send-whitebg', '生成白底图', 'gallery-context', 'context_menu', undefined, 'white_background'),
  row('send-inpaint', '重绘', 'gallery-context', 'context_menu', undefined, 'inpaint'),
  row('send-postprocess', '发送到后期处理', 'gallery-context', 'context_menu'),
  row('delete', '删除', 'gallery-context', 'context_menu'),
  row('draw-text2img', '文生图', 'drawing-engine', 'toolbar', undefined, 'text2img'),
  row('draw-img2img', '图生图', 'drawing-engine', 'toolbar', undefined, 'img2img'),
  row('draw-inpaint', '重绘', 'drawing-engine', 'toolbar', undefined, 'inpaint'),
  row('draw-outpaint', '扩图', 'drawing-engine', 'toolbar', undefined, 'outpaint'),
  row('draw-creative', '创意拓展', 'drawing-engine', 'toolbar', undefined, 'creative'),
  row('ecommerce-model-tryon', '模特与展示', 'ecommerce', 'workflow', undefined, 'model_tryon'),
  row('ecommerce-product-fusion', '智能融图', 'ecommerce', 'workflow', undefined, 'product_fusion'),
  row('ecommerce-main-image', '超能主图', 'ecommerce', 'workflow', undefined, 'main_image'),
  row('ecommerce-main-poster', '主图海报', 'ecommerce', 'workflow', undefined, 'main_poster'),
  mainPosterButton('main-poster-analyze-product', '图片分析', 'image_analysis'),
  mainPosterButton('main-poster-generate', '生成主图海报', 'main_poster'),
  row('ecommerce-model-library', '生成模特', 'ecommerce', 'workflow', undefined, 'model_library'),
  row('ecommerce-white-background', '白底图生成', 'ecommerce', 'workflow', undefined, 'white_background'),
  row('ecommerce-detail-page', '详情页制作', 'ecommerce', 'workflow', undefined, 'detail_page'),
  buyerShowButton('buyer-show-analyze-product', '分析商品', 'image_analysis'),
  buyerShowButton('buyer-show-generate', '生成买家秀', 'drawing'),
  row('media-image-to-video', '图生视频', 'media', 'workflow', undefined, 'image_to_video'),
  imageToVideoButton('media-vclone-storyboard', '复刻分镜关键帧图生成', 'video_clone_storyboard'),
  imageToVideoButton('media-vclone-shot', '复刻镜头图生视频生成', 'video_clone_shot'),
]);

export const COMMAND_GROUP_LABELS: Readonly<Record<string, string>> = Object.freeze({
  'gallery-context': '作品库右键菜单',
  'drawing-engine': '绘图引擎',
  ecommerce: '电商功能',
  media: '媒体功能',
  'commerce-analytics': '商业分析',
});

export const LOCATION_RANK: Readonly<Record<CommandLocation, number>> = Object.freeze({
  workflow: 4,
  button: 3,
  toolbar: 2,
  context_menu: 1,
});
