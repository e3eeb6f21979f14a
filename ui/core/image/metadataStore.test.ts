import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  deleteImageMetadata,
  deleteMetadataByPrefix,
  readImageMetadata,
  saveImageMetadata,
  toPngMetadata,
} from './metadataStore';

afterEach(() => vi.useRealTimers());

describe('metadataStore', () => {
  it('keeps a record per image path and gives back the PNG fields', () => {
    vi.useFakeTimers({ now: 1_700_000_000_000 });
    const meta = { prompt: '白底', model: 'm1', seed: 7, taskType: 'drawing', extra: { a: 1 } };
    saveImageMetadata('/s/功能图/全能绘图/a.jpg', meta);
    const record = readImageMetadata('/s/功能图/全能绘图/a.jpg');
    expect(record).toEqual({ ...meta, imagePath: '/s/功能图/全能绘图/a.jpg', savedAt: 1_700_000_000_000 });
    expect(toPngMetadata(record!)).toEqual({ prompt: '白底', model: 'm1', seed: 7 });
    saveImageMetadata('/s/功能图/全能绘图/a.jpg', { prompt: 'new' });
    expect(readImageMetadata('/s/功能图/全能绘图/a.jpg')).not.toHaveProperty('model');
    deleteImageMetadata('/s/功能图/全能绘图/a.jpg');
    expect(readImageMetadata('/s/功能图/全能绘图/a.jpg')).toBeNull();
  });

  it('deletes exactly the records of one folder, and writes nothing when nothing matches', () => {
    saveImageMetadata('/s/功能图/全能绘图/a.jpg', { prompt: 'a' });
    saveImageMetadata('/s/功能图/全能绘图/b.jpg', { prompt: 'b' });
    saveImageMetadata('/s/功能图/全能绘图2/c.jpg', { prompt: 'c' });
    const before = localStorage.getItem('amq_image_metadata');
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    deleteMetadataByPrefix('/s/功能图/智能融图/');
    expect(setItem).not.toHaveBeenCalled();
    expect(localStorage.getItem('amq_image_metadata')).toBe(before);
    setItem.mockRestore();
    deleteMetadataByPrefix('/s/功能图/全能绘图/');
    expect(Object.keys(JSON.parse(localStorage.getItem('amq_image_metadata')!))).toEqual([
      '/s/功能图/全能绘图2/c.jpg',
    ]);
  });

  it('treats an unreadable store as empty', () => {
    localStorage.setItem('amq_image_metadata', '{broken');
    expect(readImageMetadata('x')).toBeNull();
    saveImageMetadata('x', { prompt: 'p' });
    expect(readImageMetadata('x')?.prompt).toBe('p');
  });
});
