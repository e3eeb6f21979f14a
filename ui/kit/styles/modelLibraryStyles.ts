// The layout of the model-person generator, which the buyer-show page uses for its own layout too: each
// name below is a class of modelLibraryStyles.css, so the names are an interface of both pages.
import './modelLibraryStyles.css';

const NAMES = [
  'operationContent',
  'pageTitleWithHelp',
  'helpIcon',
  'referenceBlock',
  'referenceDropZone',
  'referenceThumb',
  'referenceAdd',
  'referencePlaceholder',
  'referenceImage',
  'previewBtn',
  'replaceBtn',
  'removeBtn',
  'previewImage',
  'paramGrid',
  'paramColumn',
  'paramBlock',
  'rowCompact',
  'label',
  'flexSelect',
  'fullSelect',
  'sectionTitle',
  'ageGrid',
  'toggleTag',
  'toggleTagActive',
  'promptAndRefs',
  'promptInput',
  'submitBar',
  'modelSelect',
  'sizeSelect',
  'generateBtn',
  'resultPanel',
  'resultHeader',
  'resultGrid',
  'resultCard',
  'cardTop',
  'imageBox',
  'resultImage',
  'cardStatusOverlay',
  'cardEmpty',
  'cardCheck',
  'failedBox',
  'loadingBox',
  'cardActions',
  'saveHint',
] as const;

export type ModelLibraryClass = (typeof NAMES)[number];

/** Class name by layout name ("mls-" + the name). */
export const modelLibraryStyles: Readonly<Record<ModelLibraryClass, string>> = Object.freeze(
  Object.fromEntries(NAMES.map((n) => [n, 'mls-' + n])) as Record<ModelLibraryClass, string>,
);

export default modelLibraryStyles;
