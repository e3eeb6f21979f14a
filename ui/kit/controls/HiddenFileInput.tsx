// The hidden file input a page's own button opens: it hands over the first chosen file and empties itself,
// so choosing the same file again still reports it.
import type { RefObject } from 'react';

export function HiddenFileInput({
  inputRef,
  testId,
  accept = 'image/*',
  onFile,
}: {
  inputRef: RefObject<HTMLInputElement | null>;
  testId?: string;
  accept?: string;
  onFile: (file: File | undefined) => void;
}) {
  return (
    <input
      ref={inputRef}
      data-testid={testId}
      type="file"
      accept={accept}
      hidden
      onChange={(e) => {
        const file = e.target.files?.[0];
        e.target.value = '';
        onFile(file);
      }}
    />
  );
}
