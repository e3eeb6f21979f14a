// Product-photo analysis: the page hook and the reader of its answers.
export {
  DEFAULT_IMAGE_ANALYSIS_PROMPT,
  cleanList,
  parseImageAnalysis,
  type ImageAnalysisResult,
} from './imageAnalysis';
export {
  ANALYSIS_FAILED_TEXT,
  EMPTY_ANALYSIS_TEXT,
  analyzeImage,
  useImageAnalyze,
  type AnalysisOptions,
  type ImageAnalyzeApi,
} from './useImageAnalyze';
