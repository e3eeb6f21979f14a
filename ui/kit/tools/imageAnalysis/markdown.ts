// The analysis page renders model Markdown through the application's one sanitised renderer.
export { linkTarget, renderMarkdown } from '@core/app/markdown';
