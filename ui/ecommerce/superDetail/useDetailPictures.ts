// The super detail page's pictures: a picked file staged as a PNG address for its slot or the brand picture,
// blob addresses of a restored page made lasting, and pictures dropped anywhere inside the page's cards.
import { useCallback, useEffect, useLayoutEffect, useRef, type Dispatch, type SetStateAction } from 'react';
import { fileToPngDataUrl } from '@core/image/imageExif';
import { normalizeToPersistableUrl } from '@core/shop/stagingImageStore';
import { trackIntake } from '@kit/intake';
import { droppedLinks, normalizeSlots, placeDropped, setSlot } from './slots';

const PAGE_KEY = 'detail-page';

export function useDetailPictures(o: {
  rootPath: string;
  init: { slots: string[]; brand: string };
  slots: string[];
  brand: string;
  setSlots: Dispatch<SetStateAction<string[]>>;
  setBrand: (url: string) => void;
}) {
  const { rootPath, init, slots, brand, setSlots, setBrand } = o;
  const stage = useCallback(
    async (dataUrl: string) =>
      normalizeToPersistableUrl(dataUrl, await (await fetch(dataUrl)).blob(), rootPath || null, PAGE_KEY),
    [rootPath],
  );
  const fromFile = useCallback(
    (file: Blob) => trackIntake(async () => stage(await fileToPngDataUrl(file, 0))),
    [stage],
  );
  const onSlotFile = async (i: number, file: File) => {
    try {
      const url = await fromFile(file);
      setSlots((s) => setSlot(s, i, url));
    } catch {
      setSlots((s) => setSlot(s, i, ''));
    }
  };
  const onBrandFile = async (file: File) => {
    try {
      setBrand(await fromFile(file));
    } catch {
      setBrand('');
    }
  };
  // Blob addresses left in restored slots become PNG data addresses (the brand image is staged first).
  useEffect(() => {
    const blobs = init.slots.filter((u) => u.startsWith('blob:'));
    for (const u of blobs) {
      void (async () => {
        let next = '';
        try {
          next = await fileToPngDataUrl(await (await fetch(u)).blob(), 0);
        } catch {
          next = '';
        }
        setSlots((s) => normalizeSlots(s.map((x) => (x === u ? next : x))));
      })();
    }
    if (init.brand.startsWith('blob:')) {
      void (async () => {
        try {
          const blob = await (await fetch(init.brand)).blob();
          try {
            setBrand(await normalizeToPersistableUrl(init.brand, blob, rootPath || null, PAGE_KEY));
          } catch {
            setBrand(await fileToPngDataUrl(blob, 0));
          }
        } catch {
          setBrand('');
        }
      })();
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // Drops anywhere inside the page's cards: files in order, else the dropped links.
  const pageRef = useRef<HTMLDivElement>(null);
  const slotsRef = useRef({ slots, brand });
  useLayoutEffect(() => {
    slotsRef.current = { slots, brand };
  });
  useEffect(() => {
    const inside = (e: DragEvent) => {
      const t = e.target as Element | null;
      const card = t && typeof t.closest === 'function' ? t.closest('.ant-card') : null;
      return !!card && !!pageRef.current?.contains(card);
    };
    const over = (e: DragEvent) => {
      if (inside(e)) e.preventDefault();
    };
    const drop = (e: DragEvent) => {
      if (!inside(e) || !e.dataTransfer) return;
      const files = [...e.dataTransfer.files].filter((f) => f.type.startsWith('image/'));
      const text = e.dataTransfer.getData('text/uri-list') || e.dataTransfer.getData('text/plain');
      if (files.length === 0 && !text) return;
      // A drag between slots is the slot's own.
      if (files.length === 0 && (e.target as Element).closest?.('[data-testid^="product-slot-"]')) return;
      e.preventDefault();
      e.stopPropagation();
      void (async () => {
        const urls: string[] = [];
        if (files.length > 0) {
          for (const f of files) {
            try {
              urls.push(await fromFile(f));
            } catch {
              // a picture that cannot be read is left out
            }
          }
        } else {
          for (const link of droppedLinks(text)) {
            try {
              const blob = await (await fetch(link)).blob();
              if (blob.type.startsWith('image/')) urls.push(await fromFile(blob));
            } catch {
              // fetch failures of dropped links are ignored
            }
          }
        }
        if (urls.length === 0) return;
        const placed = placeDropped(slotsRef.current.slots, slotsRef.current.brand, urls);
        setSlots(placed.slots);
        setBrand(placed.brand);
      })();
    };
    document.addEventListener('dragover', over, true);
    document.addEventListener('drop', drop, true);
    return () => {
      document.removeEventListener('dragover', over, true);
      document.removeEventListener('drop', drop, true);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the setters are the page's state setters
  }, [fromFile]);

  return { pageRef, onSlotFile, onBrandFile };
}
