// Model Markdown as safe HTML: `marked` renders it and DOMPurify removes scripts, styles, frames, event
// attributes and script URLs before anything reaches the page. Links are opened outside the page.
import DOMPurify from 'dompurify';
import { marked } from 'marked';

const FORBID_TAGS = [
  'script',
  'style',
  'iframe',
  'frame',
  'frameset',
  'object',
  'embed',
  'form',
  'base',
  'link',
  'meta',
];

export function renderMarkdown(text: string): string {
  const html = marked.parse(String(text ?? ''), { async: false, gfm: true, breaks: true }) as string;
  return DOMPurify.sanitize(html, {
    FORBID_TAGS,
    FORBID_ATTR: ['style'],
    ALLOWED_URI_REGEXP: /^(?:https?:|mailto:|#|data:image\/(?:png|jpe?g|gif|webp);)/i,
  });
}

/** The address of a clicked link inside rendered Markdown, for `openExternal`; null when not a link. */
export function linkTarget(target: EventTarget | null): string | null {
  const el = target instanceof Element ? target.closest('a') : null;
  const href = el?.getAttribute('href') ?? '';
  return /^https?:\/\//i.test(href) ? href : null;
}
