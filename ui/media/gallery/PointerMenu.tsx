// A menu opened at the pointer over a transparent layer (cards, folder cards and the grid's background):
// it closes on Escape, a click outside it, a right click elsewhere, or a scroll; choosing an entry closes
// it first. Opened near the window's right or bottom edge, it moves left or up to stay inside the window.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { Menu, type MenuProps } from 'antd';
import type { GalleryMenuEntry, MenuClick } from './galleryContextMenu';

export interface PointerMenuState {
  x: number;
  y: number;
  items: GalleryMenuEntry[];
}

type AntItems = NonNullable<MenuProps['items']>;

function toAnt(entries: GalleryMenuEntry[], clicks: Map<string, MenuClick>): AntItems {
  return entries.map((e) => {
    if ('type' in e) return { type: 'divider' as const, key: e.key };
    if (e.onClick && !e.children) clicks.set(e.key, e.onClick);
    return {
      key: e.key,
      label: e.label,
      icon: e.icon,
      disabled: e.disabled,
      danger: e.danger,
      ...(e.children ? { children: toAnt(e.children, clicks) } : {}),
    };
  });
}

export function PointerMenu({ state, onClose }: { state: PointerMenuState | null; onClose: () => void }) {
  const built = useMemo(() => {
    const clicks = new Map<string, MenuClick>();
    return { items: state ? toAnt(state.items, clicks) : [], clicks };
  }, [state]);
  useEffect(() => {
    if (!state) return;
    const onKey = (e: KeyboardEvent) => e.key === 'Escape' && onClose();
    window.addEventListener('keydown', onKey);
    window.addEventListener('scroll', onClose, true);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('scroll', onClose, true);
    };
  }, [state, onClose]);
  const box = useRef<HTMLDivElement>(null);
  const [size, setSize] = useState({ w: 240, h: 80 });
  useLayoutEffect(() => {
    const el = box.current;
    if (!state || !el) return;
    const r = el.getBoundingClientRect();
    // The menu's own size is known once it is drawn.
    if (r.width > 0 && r.height > 0) setSize({ w: Math.ceil(r.width), h: Math.ceil(r.height) });
  }, [state]);
  if (!state || typeof document === 'undefined') return null;
  const left = Math.min(state.x, Math.max(0, window.innerWidth - size.w));
  const top = Math.min(state.y, Math.max(0, window.innerHeight - size.h));
  return createPortal(
    <div
      data-testid="pointer-menu-layer"
      style={{ position: 'fixed', inset: 0, zIndex: 1050 }}
      onClick={onClose}
      onContextMenu={(e) => {
        e.preventDefault();
        onClose();
      }}
    >
      <div
        ref={box}
        style={{
          position: 'fixed',
          left,
          top,
          boxShadow: '0 6px 16px rgba(0,0,0,.12)',
          borderRadius: 8,
          background: '#fff',
        }}
        onClick={(e) => e.stopPropagation()}
      >
        <Menu
          data-testid="pointer-menu"
          mode="vertical"
          selectable={false}
          items={built.items}
          style={{ minWidth: 180, maxHeight: '70vh', overflowY: 'auto', borderRadius: 8 }}
          onClick={({ key, domEvent }) => {
            const run = built.clicks.get(String(key));
            onClose();
            run?.({ domEvent: domEvent as unknown as Event });
          }}
        />
      </div>
    </div>,
    document.body,
  );
}
