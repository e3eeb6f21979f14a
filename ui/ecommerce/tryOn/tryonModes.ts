// What the try-on page's mode choices change besides themselves: a new pairing forgets the brief (paired
// mode reuses the uploaded models, and leaving multi-product leaves the folder batch), the model source
// sets the drawing mode, a group of people ignores the person's gender, age and body, and a new display
// type clears a prompt that was only the old type's text.
import { pageMessage as message } from '@kit/taskList/pageMessage';
import { useTryonStore } from './tryonState';
import { displayText } from './tryonTexts';
import type { TryonSettings } from './useTryonSettings';

export function tryonModeChanges(page: TryonSettings, leaveFolderBatch: () => void) {
  const { st, set, session } = page;
  return {
    setPairing: (mode: string) => {
      const hadAnalysis = !!st.analysisText;
      set({
        pairingMode: mode,
        prompt: '',
        analysisText: '',
        promptEdited: false,
        ...(mode === 'paired' ? { modelSource: 'uploaded', mode: 'image_to_image' } : {}),
      });
      if (mode !== 'multi_product' && session.folderBatch) leaveFolderBatch();
      if (hadAnalysis) message.info('已切换配对模式，旧的图片分析结果已清空，请重新分析');
    },
    setSource: (source: string) =>
      set({ modelSource: source, mode: source === 'uploaded' ? 'image_to_image' : 'feature_generation' }),
    setPeople: (mode: string) =>
      set(
        mode === 'single'
          ? { multiSceneMode: mode }
          : { multiSceneMode: mode, gender: 'ignore', age: 'ignore', body: 'ignore' },
      ),
    setDisplayType: (type: string) => {
      const s = useTryonStore.getState();
      set({
        productType: type,
        ...(!s.promptEdited && s.prompt === displayText(s.productType) ? { prompt: '' } : {}),
      });
    },
  };
}
