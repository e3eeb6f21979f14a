// The measured size of the first reference (a repaint is drawn at the source's own size).
import { useEffect, useState } from 'react';

export function useNaturalSize(firstRef: string | undefined) {
  const [natural, setNatural] = useState<{ width: number; height: number } | null>(null);
  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- the size follows the first reference
    if (!firstRef) return setNatural(null);
    const img = new window.Image();
    img.onload = () => setNatural({ width: img.naturalWidth, height: img.naturalHeight });
    img.onerror = () => setNatural(null);
    img.src = firstRef;
  }, [firstRef]);
  return natural;
}
