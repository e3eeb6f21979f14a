// Serial queues: tasks run one after another, in one queue or in one queue per key.

/**
 * A queue that runs its tasks one after another in the order they were given; a task starts when the one
 * before it has ended, however it ended, and a failure rejects only its own caller.
 */
export function createSerialQueue(): <T>(task: () => Promise<T>) => Promise<T> {
  let tail: Promise<unknown> = Promise.resolve();
  return <T>(task: () => Promise<T>) => {
    const run = tail.then(task, task);
    tail = run.catch(() => undefined);
    return run;
  };
}

/** One serial queue per key (a set's group id, for example). */
export function createKeyedSerialQueue(): <T>(key: string, task: () => Promise<T>) => Promise<T> {
  const queues = new Map<string, { run: ReturnType<typeof createSerialQueue>; pending: number }>();
  return async <T>(key: string, task: () => Promise<T>) => {
    let entry = queues.get(key);
    if (!entry) queues.set(key, (entry = { run: createSerialQueue(), pending: 0 }));
    entry.pending++;
    try {
      return await entry.run(task);
    } finally {
      if (--entry.pending === 0) queues.delete(key);
    }
  };
}
