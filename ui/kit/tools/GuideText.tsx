// A tool's guide laid out line by line: "# " a level-4 heading, "## " a level-5 heading (level 4 where the
// page says so), "- " an indented list line, an empty line a break, a line starting "**Q:" in bold where
// asked, text between backquotes as code where asked; nothing else is interpreted. The text is set as text.
// The help dialog of a tool page shows it.
import { Fragment, type ReactNode } from 'react';
import { Modal, Typography } from 'antd';

export interface GuideOptions {
  /** "## " lines as level-4 headings too. */
  h2AsH4?: boolean;
  /** Text between backquotes as inline code. */
  inlineCode?: boolean;
  /** Lines starting "**Q:" in bold. */
  boldQuestions?: boolean;
}

function inline(text: string, code: boolean): ReactNode {
  if (!code || !text.includes('`')) return text;
  return text
    .split('`')
    .map((part, i) => (i % 2 === 1 ? <code key={i}>{part}</code> : <Fragment key={i}>{part}</Fragment>));
}

export function GuideText({ text, ...o }: { text: string } & GuideOptions) {
  return (
    <div data-testid="tool-guide">
      {text.split('\n').map((line, i) => {
        if (line.startsWith('# '))
          return (
            <Typography.Title key={i} level={4}>
              {line.slice(2)}
            </Typography.Title>
          );
        if (line.startsWith('## '))
          return (
            <Typography.Title key={i} level={o.h2AsH4 ? 4 : 5}>
              {line.slice(3)}
            </Typography.Title>
          );
        if (line.startsWith('- '))
          return (
            <div key={i} style={{ paddingLeft: 16 }}>
              {inline(line.slice(2), !!o.inlineCode)}
            </div>
          );
        if (line === '') return <br key={i} />;
        if (o.boldQuestions && line.startsWith('**Q:'))
          return (
            <div key={i}>
              <b>{line.replace(/\*\*/g, '')}</b>
            </div>
          );
        return <div key={i}>{inline(line, !!o.inlineCode)}</div>;
      })}
    </div>
  );
}

/** The help dialog "帮助" of a tool page: its guide laid out as GuideText does. */
export function GuideDialog({
  open,
  text,
  onClose,
  width = 600,
  ...o
}: { open: boolean; text: string; onClose: () => void; width?: number } & GuideOptions) {
  return (
    <Modal title="帮助" open={open} width={width} footer={null} onCancel={onClose}>
      <GuideText text={text} {...o} />
    </Modal>
  );
}
