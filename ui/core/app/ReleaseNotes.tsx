// Release notes as the service writes them, in Markdown, through the one sanitised renderer.
import { openExternal } from '@core/service/apiClient';
import { linkTarget, renderMarkdown } from './markdown';

/** Release notes as the service writes them, in Markdown: rendered and sanitised; links open outside. */
export function ReleaseNotes({ text }: { text: string }) {
  return (
    <div
      data-testid="release-notes"
      onClick={(e) => {
        const href = linkTarget(e.target);
        if (!href) return;
        e.preventDefault();
        void openExternal(href);
      }}
      dangerouslySetInnerHTML={{ __html: renderMarkdown(text) }}
    />
  );
}
