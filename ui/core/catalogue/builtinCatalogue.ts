// The catalogue compiled into the interface: used when the service cannot be reached at system
// initialisation (models) and at first start with the current schema stamp (task types).
import type { CapabilityMatrix, ModelConfig, SystemConfig, TaskTypeConfig } from './models-config';

const ORIGINS: Record<string, string> = {
  gsrai: 'https://api.gsrai.example',
  memefast: 'https://api.memefast.example',
  volcengine: 'https://ark.volcengine.example',
  aliyun: 'https://dashscope.aliyun.example',
};

type Row = [
  id: number,
  model_name: string,
  display_name: string,
  brand_alias: string,
  provider: string,
  model_type: string,
  capabilities: string[],
  api_endpoint: string,
  direct_download: boolean,
  is_default: boolean,
  sort_order: number,
  base_cost: number,
  per_k_cost: number,
  premium_multiplier: number,
  description: string,
];

const T2I = ['text2img', 'img2img'];
const GSR = '/v1/api/generate';
const VOLC = '/images/generations';

// The table keeps one model a line.
// prettier-ignore
const MODEL_ROWS: Row[] = [
  [1001, 'nano-banana-2', 'Nano Banana 2', '霁翎楼创意大师G', 'gsrai', 'drawing', T2I, GSR, true, true, 1, 40, 5, 1, 'GSRAI Nano Banana 2 文生图/图生图模型'],
  [1002, 'gpt-image-2', 'GPT Image 2', '霁翎楼20层', 'gsrai', 'drawing', T2I, GSR, true, false, 2, 40, 10, 1.5, 'GPT-Image-2 文生图/图生图模型，通过 Grsai 统一端点'],
  [1016, 'memefast-gpt-image-2-edit', 'GPT Image 2 局部重绘', '魔因局部重绘', 'memefast', 'drawing', ['img2img', 'inpainting', 'image_edit'], '/v1/images/edits', false, false, 3, 40, 10, 1.5, '魔因 GPT Image 2 图片编辑/局部重绘模型，OpenAI 兼容 /v1/images/edits multipart 接口'],
  [1007, 'nano-banana-2-pro', 'Nano Banana 2 Pro', '霁翎楼创意总监G', 'gsrai', 'drawing', T2I, GSR, true, false, 3, 60, 10, 1.2, 'GSRAI Nano Banana 2 专业版本，支持风格控制'],
  [1008, 'nano-banana-2-pro-vip', 'Nano Banana 2 Pro VIP', '霁翎楼创意大师G-至尊', 'gsrai', 'drawing', T2I, GSR, true, false, 4, 50, 5, 1.5, 'GSRAI Nano Banana 2 VIP专业版，支持4K超高清'],
  [1004, 'doubao-seedream-4-5-251128', '即梦 4.5', '霁翎楼30层', 'volcengine', 'drawing', T2I, VOLC, true, false, 20, 15, 8, 1, '火山引擎即梦4.5文生图模型'],
  [1005, 'doubao-seedream-5-0-260128', '即梦 5.0', '霁翎楼35层', 'volcengine', 'drawing', T2I, VOLC, true, false, 21, 20, 12, 1, '火山引擎即梦5.0文生图模型'],
  [1006, 'qwen-vl-plus', 'Qwen VL Plus', '霁翎楼30层', 'aliyun', 'language', ['vision', 'chat', 'image_understanding', 'ocr'], '/api/v1/services/aigc/multimodal-generation/generation', false, false, 30, 5, 2, 1, '阿里云 Qwen-VL-Plus 视觉语言模型'],
];

export const BUILTIN_MODELS: readonly ModelConfig[] = MODEL_ROWS.map((r) => ({
  id: r[0],
  model_name: r[1],
  display_name: r[2],
  brand_alias: r[3],
  provider: r[4],
  model_type: r[5],
  capabilities: [...r[6]],
  api_endpoint: r[7],
  base_url: ORIGINS[r[4]],
  direct_download: r[8],
  is_active: true,
  is_verified: true,
  is_default: r[9],
  sort_order: r[10],
  billing_mode: 'per_call',
  base_cost: r[11],
  per_k_cost: r[12],
  premium_multiplier: r[13],
  billing: { mode: 'per_call', base_cost: r[11], per_k_cost: r[12], premium_multiplier: r[13] },
  description: r[14],
}));

export const BUILTIN_CAPABILITY_MATRIX: CapabilityMatrix = Object.fromEntries(
  MODEL_ROWS.map((r) => [r[1], [...r[6]]]),
);

export const BUILTIN_SYSTEM_CONFIG: SystemConfig = {
  default_model: 'nano-banana-2',
  min_balance: 0,
  max_batch_size: 10,
  supported_modes: ['text2img', 'img2img'],
};

const TASK_ROWS: [number, string, string, string, number, number][] = [
  [2001, 'image_to_video', '商品视频|图生视频', 'video', 0, 0],
  [2003, 'video_clone_storyboard', '商品视频|视频复刻分镜图', 'drawing', 0, 0],
  [2005, 'video_clone_shot', '商品视频|视频复刻镜头生成', 'video', 0, 0],
  [2006, 'tts_speech', '商品视频|TTS口播合成', 'audio', 0, 0],
  [2008, 'music_generation', '商品视频|生成背景音乐', 'audio', 0, 0],
  [2007, 'video_clone_analysis', '商品视频|视频复刻分析', 'language', 0, 0],
  [1001, 'main_image', '超能主图', 'drawing', 40, 5],
  [1005, 'inpaint', '重绘', 'drawing', 15, 8],
  [1018, 'main_poster', '主图海报', 'drawing', 10, 5],
  [1019, 'product_fusion', '智能融图', 'drawing', 10, 5],
  [1009, 'image_analysis', '图片分析', 'language', 5, 2],
  [1017, 'creative', '绘图引擎|创意拓展', 'language', 5, 2],
  [1010, 'drawing', '全能绘图|绘图生成', 'drawing', 10, 5],
  [1014, 'model_tryon', '模特与展示', 'drawing', 10, 5],
  [1027, 'detail_page_analyze', '超能详情|AI分析', 'language', 5, 2],
  [1028, 'detail_page_generate', '超能详情|生成详情页套图', 'drawing', 10, 5],
  [1021, 'detail_page_inspiration', '详情页-灵感', 'drawing', 10, 5],
  [1022, 'detail_replica', '详情页-复刻', 'drawing', 10, 5],
  [1023, 'detail_replace', '详情页-替换', 'drawing', 10, 5],
  [1024, 'feature_image', '买家秀', 'drawing', 10, 5],
  [1025, 'model_library', '模特系统|模特生成', 'drawing', 10, 5],
  [1026, 'white_background', '白底图生成|生成白底图', 'drawing', 15, 5],
  [3001, 'text2img', '文生图(自动识别·走 drawing)', 'drawing', 10, 5],
  [3002, 'img2img', '图生图(自动识别·走 drawing)', 'drawing', 10, 5],
  [3004, 'outpaint', '扩图', 'drawing', 10, 5],
  [3005, 'all_power_drawing', '全能绘图|提交绘图', 'drawing', 10, 5],
];

/** The built-in task types; none carries a level multiplier, so they never give an estimate alone. */
export const BUILTIN_TASK_TYPES: readonly TaskTypeConfig[] = TASK_ROWS.map((r) => ({
  id: r[0],
  task_id: r[1],
  task_name: r[2],
  primary_model_type: r[3],
  is_active: true,
  billing_mode: 'per_call',
  base_cost: r[4],
  per_k_cost: r[5],
}));
