// Tables of texts written as text: one row a line, its cells parted by "|". Long lists of options (a value,
// a label, a prompt sentence) are kept this way and read by one function, instead of one call a row.

/**
 * The rows of a table: blank lines skipped, every cell trimmed. A row has at most `columns` cells; cells
 * left off at its end are empty texts. A row with more cells (a stray "|") throws, at load.
 */
export function tableRows(text: string, columns: number): string[][] {
  return text
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '')
    .map((line) => {
      const cells = line.split('|').map((cell) => cell.trim());
      if (cells.length > columns) {
        throw new Error(`table row with ${cells.length} cells, ${columns} expected: ${line}`);
      }
      while (cells.length < columns) cells.push('');
      return cells;
    });
}

/** The rows of a table as records, their cells named by `fields` in order. */
export function tableRecords<K extends string>(fields: readonly K[], text: string): Record<K, string>[] {
  return tableRows(text, fields.length).map(
    (cells) => Object.fromEntries(fields.map((field, i) => [field, cells[i]])) as Record<K, string>,
  );
}

export interface TableSection {
  /** The cells of the section's head line. */
  head: string[];
  /** The text of its rows, for `tableRows` or `tableRecords`. */
  body: string;
}

/**
 * A table in sections: a line "# a | b" opens a section with the head cells a and b; the lines below it, up
 * to the next head, are its body. Lines before the first head throw.
 */
export function tableSections(text: string): TableSection[] {
  const sections: TableSection[] = [];
  for (const line of text.split('\n')) {
    const trimmed = line.trim();
    if (trimmed.startsWith('#')) {
      sections.push({
        head: trimmed
          .slice(1)
          .split('|')
          .map((cell) => cell.trim()),
        body: '',
      });
    } else if (trimmed !== '') {
      const section = sections.at(-1);
      if (!section) throw new Error(`table row before any section head: ${trimmed}`);
      section.body += trimmed + '\n';
    }
  }
  return sections;
}
