// Which record a page's editor has open ('new' for a record still to create), and the editor's props:
// closing it, and closing it after a save and then reloading what the page shows.
import { useState } from 'react';

export type Rec = Record<string, any>;

export type EditorProps = { record: Rec | null; onClose(): void; onSaved(): void };

export function useRecordEditor(afterSave: () => void) {
  const [editing, setEditing] = useState<Rec | 'new' | null>(null);
  const editor: EditorProps | null = editing
    ? {
        record: editing === 'new' ? null : editing,
        onClose: () => setEditing(null),
        onSaved: () => {
          setEditing(null);
          afterSave();
        },
      }
    : null;
  return { editing, setEditing, editor };
}

/** Sends the edited record's update, or the create when the editor holds a new record. */
export function updateOrCreate<T>(
  record: Rec | null,
  update: (id: any) => Promise<T>,
  create: () => Promise<T>,
): Promise<T> {
  return record ? update(record.id) : create();
}
