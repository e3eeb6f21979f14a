import { describe, expect, it } from 'vitest';
import {
  composeAnalysisRequest,
  compressedSize,
  conversationLogText,
  conversationOf,
  deleteConversation,
  deleteConversations,
  jpegName,
  saveConversationLog,
  splitReportSections,
} from './analysisModel';
import { linkTarget, renderMarkdown } from './markdown';

describe('report sections', () => {
  it('splits at "## " lines after an intro', () => {
    expect(splitReportSections('总评\n\n## 外观\n圆润\n## 配色\n暖色\n### 细节')).toEqual({
      intro: '总评\n',
      sections: [
        { title: '外观', content: '圆润' },
        { title: '配色', content: '暖色\n### 细节' },
      ],
    });
    expect(splitReportSections('# 标题\n没有二级标题').sections).toEqual([]);
  });
});

describe('analysis request', () => {
  const base = { outputLanguage: 'zh' };
  it.each([
    [
      'image, empty prompt, fallback template',
      { prompt: '', imageMode: true, imageData: 'data:a', template: { content: '' } },
      {
        taskType: 'image_analysis',
        prompt: '请分析这张电商图片',
        extra: { image_base64: 'data:a', output_language: 'zh' },
      },
    ],
    [
      'image, empty prompt, template with its system prompt',
      {
        prompt: ' ',
        imageMode: true,
        imageData: 'data:a',
        template: { content: '看图', systemPrompt: 'SYS' },
      },
      { taskType: 'image_analysis', prompt: '看图', extra: { system_prompt: 'SYS' } },
    ],
    [
      'image with a prompt: the limit line, never the system prompt',
      {
        prompt: '分析配色',
        imageMode: true,
        imageData: 'data:a',
        template: { content: '看图', systemPrompt: 'SYS' },
      },
      { taskType: 'image_analysis', prompt: '分析配色\n\n输出不超过5000个文字' },
    ],
    [
      'a hosted image without data is still image mode',
      { prompt: '', imageMode: true, hostedImage: 'https://h/a.png' },
      { taskType: 'image_analysis' },
    ],
    [
      'an image that failed to process goes out as text',
      { prompt: '你好', imageMode: true },
      {
        taskType: 'text_generation',
        prompt: '你好',
        extra: { output_language: 'zh', temperature: 0.7, max_tokens: 2000 },
      },
    ],
    ['no image', { prompt: '  聊聊 ', imageMode: false }, { taskType: 'text_generation', prompt: '聊聊' }],
  ])('%s', (_name, input, want) => {
    const r = composeAnalysisRequest({ ...base, ...input });
    expect(r).toMatchObject({ kind: 'submit', ...want });
    if (r.kind === 'submit' && input.prompt.trim()) expect(r.extra.system_prompt).toBeUndefined();
  });

  it('warns without an image and without a prompt', () => {
    expect(composeAnalysisRequest({ ...base, prompt: ' ', imageMode: false })).toEqual({
      kind: 'warn',
      text: '请输入提示词',
    });
  });
});

describe('conversations', () => {
  const list = ['a', 'b', 'c', 'd'].map((p) => conversationOf(p, p.toUpperCase()));
  it.each([
    [2, 0, 1],
    [2, 2, -1],
    [2, 3, 2],
    [-1, 1, -1],
  ])('active %i, deleting %i leaves %i', (active, index, want) => {
    const r = deleteConversation(list, active, index);
    expect(r.active).toBe(want);
    if (want >= 0) expect(r.list[want]).toBe(list[active]);
  });

  it('batch deletes and keeps the active entry or the last one', () => {
    expect(deleteConversations(list, 3, new Set([0, 1])).active).toBe(1);
    expect(deleteConversations(list, 3, new Set([3])).active).toBe(-1);
    expect(deleteConversations(list, 2, new Set([])).active).toBe(2);
    expect(deleteConversations(list.slice(0, 2), 1, new Set([0])).active).toBe(0);
  });

  it('names an empty prompt and cuts long ones', () => {
    expect(conversationOf('(无)', 'x').prompt).toBe('(无提示词)');
    expect(conversationOf('字'.repeat(300), 'x').prompt).toHaveLength(200);
  });

  it('keeps one log file per list: written, rewritten, deleted when emptied', async () => {
    let name: string | null = null;
    const files = new Map<string, string>();
    const deps = {
      rootPath: '/shop',
      readName: () => name,
      writeName: (n: string | null) => void (name = n),
      saveFile: async (folder: string, n: string, bytes: Uint8Array) => {
        files.set(folder + '/' + n, new TextDecoder().decode(bytes));
        return '/shop/' + folder + '/' + n;
      },
      deleteFile: async (folder: string, n: string) => void files.delete(folder + '/' + n),
      now: () => 42,
    };
    await saveConversationLog(list.slice(0, 1), deps);
    await saveConversationLog(list.slice(0, 2), deps);
    expect([...files.keys()]).toEqual(['gallery/image-analysis/analysis_42.md']);
    expect(files.get('gallery/image-analysis/analysis_42.md')).toBe(conversationLogText(list.slice(0, 2)));
    expect(conversationLogText(list.slice(0, 2))).toBe(
      '--- 对话 1 ---\n[用户] a\n[AI] A\n\n--- 对话 2 ---\n[用户] b\n[AI] B',
    );
    await saveConversationLog([], deps);
    expect(files.size).toBe(0);
    expect(name).toBeNull();
  });
});

describe('photo compression size', () => {
  it('scales the longest edge to 2048 and names the copy .jpg', () => {
    expect(compressedSize(4000, 3000)).toEqual({ width: 2048, height: 1536 });
    expect(compressedSize(1000, 800)).toEqual({ width: 1000, height: 800 });
    expect([jpegName('a.b.png'), jpegName('.png'), jpegName('photo')]).toEqual([
      'a.b.jpg',
      'image.jpg',
      'photo.jpg',
    ]);
  });
});

describe('Markdown sanitising', () => {
  it.each([
    ['a script element', '正文<script>window.__pwned = 1</script>', 'script'],
    ['an onerror attribute', '<img src="x" onerror="window.__pwned = 1">图', 'onerror'],
    ['a javascript: link', '[点我](javascript:window.__pwned=1)', 'javascript:'],
    ['an svg onload', '<svg onload="window.__pwned = 1"><circle r="1"/></svg>文字', 'onload'],
    ['a style element', '<style>body{display:none}</style>可见', '<style'],
    ['an iframe', '<iframe src="https://evil.test"></iframe>后文', 'iframe'],
  ])('%s leaves the text and nothing that runs', (_n, md, banned) => {
    const html = renderMarkdown(md);
    expect(html.toLowerCase()).not.toContain(banned);
    const host = document.createElement('div');
    host.innerHTML = html;
    document.body.appendChild(host);
    expect((window as unknown as { __pwned?: number }).__pwned).toBeUndefined();
    expect(host.textContent?.length).toBeGreaterThan(0);
    host.remove();
  });

  it('renders headings and lists, and hands only web links outside', () => {
    const host = document.createElement('div');
    host.innerHTML = renderMarkdown('## 标题\n- 一\n- [站点](https://example.com)');
    expect(host.querySelector('h2')?.textContent).toBe('标题');
    expect(host.querySelectorAll('li')).toHaveLength(2);
    expect(linkTarget(host.querySelector('a'))).toBe('https://example.com');
    expect(linkTarget(host.querySelector('li'))).toBeNull();
  });
});
