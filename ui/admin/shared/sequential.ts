// Batch writes of the admin pages: one request at a time (the busy button shows how many are done).

export interface BatchOutcome<T> {
  ok: T[];
  failed: T[];
}

/** Runs `write` for each item in turn; a failure (rejection or a reply without success) is counted. */
export async function runOneByOne<T>(
  items: readonly T[],
  write: (item: T) => Promise<boolean>,
  onProgress?: (done: number, total: number) => void,
): Promise<BatchOutcome<T>> {
  const ok: T[] = [];
  const failed: T[] = [];
  onProgress?.(0, items.length);
  for (const item of items) {
    let passed = false;
    try {
      passed = await write(item);
    } catch {
      passed = false;
    }
    (passed ? ok : failed).push(item);
    onProgress?.(ok.length + failed.length, items.length);
  }
  return { ok, failed };
}

/** The busy label of a batch button: its text and "done/total" while it runs. */
export function progressLabel(text: string, progress: { done: number; total: number } | null): string {
  return progress ? `${text} (${progress.done}/${progress.total})` : text;
}
