// The try-on page's two picture lists, products and models, kept in session storage: a chosen file staged
// in the shop, the grid's changes applied to the list with the picture's name and role, and a gallery
// picture sent into one of them.
import { useEffect, useRef, useState } from 'react';
import { sessionStore } from '@core/session/storage';
import { normalizeToPersistableUrl } from '@core/shop/stagingImageStore';
import { moveItem, type ImageGridChange } from '@kit/controls/ImageGrid';
import { pageMessage as message } from '@kit/taskList/pageMessage';
import { intakePicture, sendIntoList } from '@kit/taskList/resultActions';
import { MAX_MODELS, MODELS_KEY, PRODUCTS_KEY, TRYON_PAGE_KEY, imageId, maxProducts } from './tryonPlan';
import type { TryonImage, TryonState } from './tryonState';

type Role = TryonImage['role'];

const readImages = (key: string, role: Role): TryonImage[] => {
  const v = sessionStore.getJson(key);
  return Array.isArray(v)
    ? v.filter(
        (x): x is TryonImage => !!x && typeof x === 'object' && typeof x.url === 'string' && x.role === role,
      )
    : [];
};

/** "商品图" or "模特图", as the page names a list. */
export const roleWord = (role: Role) => (role === 'product' ? '商品图' : '模特图');

export function useTryonPictures(root: string, st: Pick<TryonState, 'pairingMode' | 'modelSource'>) {
  const [products, setProducts] = useState<TryonImage[]>(() => readImages(PRODUCTS_KEY, 'product'));
  const [models, setModels] = useState<TryonImage[]>(() => readImages(MODELS_KEY, 'model'));
  useEffect(() => void sessionStore.setJson(PRODUCTS_KEY, products), [products]);
  useEffect(() => void sessionStore.setJson(MODELS_KEY, models), [models]);

  const productMax = maxProducts(st.pairingMode);
  const modelMax = st.pairingMode === 'multi_product' ? (st.modelSource === 'none' ? 0 : 1) : MAX_MODELS;
  const listOf = (role: Role) => (role === 'product' ? products : models);
  const setterOf = (role: Role) => (role === 'product' ? setProducts : setModels);
  const maxOf = (role: Role) => (role === 'product' ? productMax : modelMax);

  const intake = async (file: File, role: Role) => {
    const url = await intakePicture(file, {
      role: role === 'product' ? 'product' : 'style',
      prefix: role === 'product' ? 'tryon-products' : 'tryon-models',
      root,
      pageKey: TRYON_PAGE_KEY,
      failText: '上传失败',
    });
    if (url === null) return null;
    return { id: imageId(role), url, name: file.name, role } as TryonImage;
  };

  // The grid keeps addresses; the pictures behind the addresses it takes wait here for its change.
  const intaken = useRef(new Map<string, TryonImage>());
  const prepare = async (file: File, role: Role) => {
    const img = await intake(file, role);
    if (img) intaken.current.set(img.url, img);
    return img?.url;
  };
  const change = (role: Role, urls: string[], change: ImageGridChange) => {
    const taken = intaken.current;
    const setList = setterOf(role);
    const max = maxOf(role);
    const pick = (url: string) => {
      const img = taken.get(url);
      taken.delete(url);
      return img;
    };
    if (change.kind === 'add') {
      const added = change.added.map(pick).filter((i): i is TryonImage => !!i);
      setList((l) => [...l, ...added].slice(0, Math.max(l.length, max)));
      for (let k = 0; k < added.length; k++) message.success(roleWord(role) + '已添加');
    } else if (change.kind === 'replace') {
      const img = pick(urls[change.index]);
      if (!img) return;
      setList((l) => l.map((x, j) => (j === change.index ? { ...img, id: x.id } : x)));
      message.success('图片已替换');
    } else if (change.kind === 'remove') {
      setList((l) => l.filter((_, j) => j !== change.index));
    } else {
      setList((l) => moveItem(l, change.from, change.to));
    }
  };

  /** A gallery picture staged in the shop and added to a list that has room. */
  const sendInto = (role: Role, url: string) => {
    const max = maxOf(role);
    sendIntoList({
      count: listOf(role).length,
      max,
      fullText: roleWord(role) + '最多 ' + max + ' 张',
      addedText: role === 'product' ? '已添加到商品图' : '已添加到模特参考图',
      add: () =>
        void normalizeToPersistableUrl(url, null, root, TRYON_PAGE_KEY).then((u) =>
          setterOf(role)((l) =>
            l.length >= max
              ? l
              : [
                  ...l,
                  { id: imageId(role), url: u, name: role === 'product' ? '图库参考图' : '图库模特图', role },
                ],
          ),
        ),
    });
  };

  const clear = () => {
    setProducts([]);
    setModels([]);
    sessionStore.remove(PRODUCTS_KEY);
    sessionStore.remove(MODELS_KEY);
  };

  return {
    products,
    setProducts,
    models,
    productMax,
    modelMax,
    listOf,
    maxOf,
    prepare,
    change,
    sendInto,
    clear,
  };
}

export type TryonPictures = ReturnType<typeof useTryonPictures>;
