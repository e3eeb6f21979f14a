// A tool of a higher room that a gallery slot gives, loaded once the slot is filled.
import { useEffect, useState } from 'react';

/** A tool of a higher room, loaded once its slot is filled. */
export function useSlotTool<T>(slot: { get(): (() => Promise<T>) | undefined }): T | null {
  const [tool, setTool] = useState<T | null>(null);
  useEffect(() => {
    const load = slot.get();
    if (!load) return;
    let live = true;
    load()
      .then((t) => live && setTool(() => t))
      .catch((e) => console.warn('[Gallery] 工具加载失败:', e));
    return () => {
      live = false;
    };
  }, [slot]);
  return tool;
}
