// Pictures being taken in: a count of the intakes under way (a picked, dropped or pasted file being drawn
// upright and encoded), so that the shell can show one busy sign while a large picture is prepared.
import { useSyncExternalStore } from 'react';

let running = 0;
const listeners = new Set<() => void>();
const emit = () => {
  for (const l of [...listeners]) l();
};

/** Runs one picture's intake and counts it while it runs, whether it succeeds or fails. */
export async function trackPictureIntake<T>(work: () => Promise<T>): Promise<T> {
  running += 1;
  emit();
  try {
    return await work();
  } finally {
    running -= 1;
    emit();
  }
}

/** The number of intakes under way. */
export const pictureIntakesRunning = (): number => running;

export function subscribePictureIntake(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Whether a picture is being taken in now (re-rendering when that changes). */
export function usePictureIntakeBusy(): boolean {
  return useSyncExternalStore(
    subscribePictureIntake,
    () => running > 0,
    () => false,
  );
}
