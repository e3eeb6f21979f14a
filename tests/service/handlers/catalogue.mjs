// Task types, feature switches, presets and the platform-rule check.
import { HttpError } from '../lib/router.mjs';

export default function register(r, { state }) {
  r.get('/task-types', () => ({
    success: true,
    items: state.taskTypes.filter((t) => t.is_active !== false),
  }));

  r.get('/task-types/available', () => ({
    success: true,
    available: {
      ...Object.fromEntries(state.taskTypes.map((t) => [t.task_id, t.is_active !== false])),
      // Switched off by tests (`POST /__stand-in/task-availability`).
      ...state.taskAvailability,
    },
  }));

  r.get('/function-entries/sidebar/status', () => ({ success: true, items: state.functionEntries }));

  r.get('/presets/list', () => ({ presets: state.presets }));
  r.get('/presets/categories', () => ({ categories: state.presetCategories }));

  r.get('/platform-rules/validate', ({ query }) => {
    const width = Number(query.width);
    const height = Number(query.height);
    if (!Number.isFinite(width) || !Number.isFinite(height))
      throw new HttpError(422, [{ loc: ['query', 'width'], msg: '宽高必须是数字' }]);
    const reasons = [];
    if (query.rule_type === 'main_image') {
      if (width !== height) reasons.push('主图需为 1:1 正方形');
      if (Math.min(width, height) < 800) reasons.push('主图边长不得小于 800 像素');
    } else if (query.rule_type === 'detail_page') {
      if (width < 750 || width > 1920) reasons.push('详情页宽度需在 750 到 1920 像素之间');
    } else {
      throw new HttpError(422, [
        { loc: ['query', 'rule_type'], msg: 'rule_type 只能是 main_image 或 detail_page' },
      ]);
    }
    return { reasons };
  });
}
