// Records of storyboard planning: video directions with their business contracts, storyboard shots and
// the structures that the parsers read out of model answers.

export type TimelineRole = 'hook' | 'establish' | 'experience' | 'proof' | 'payoff';
export type ShotClass = 'A_simple' | 'B_human_interaction' | 'C_complex_scene';
export type CategoryGroup = 'wearable' | '3c' | 'furniture' | 'beauty' | 'other';
export type DirectorMode =
  | 'wear_fit_identity'
  | 'interaction_operation'
  | 'transformation_result'
  | 'material_craft'
  | 'spatial_scale_lifestyle'
  | 'sensory_desire'
  | 'packaging_brand_ritual'
  | 'form_factor_feature';
export type BeatSource = 'static' | 'motion' | 'tts' | 'audio';

export interface ContractBeat {
  id: string;
  label: string;
  keywords: string[];
  required: boolean;
  purpose: string;
  semanticCriteria: string;
  allowedSources: BeatSource[];
  dependsOn: string[];
}

export interface StoryboardContract {
  primaryQuestion: string;
  requiredRoles: TimelineRole[];
  requiredEvidence: string[];
  requiredActions: string[];
  openingRule: string;
  endingRule: string;
  audioRule: string;
  forbiddenPatterns: string[];
  orderedBeats: ContractBeat[];
}

export interface SemanticEvidence {
  beatId: string;
  status: 'satisfied' | 'partial' | 'missing' | 'ambiguous';
  source: 'static' | 'motion' | 'tts' | 'audio' | 'mixed';
  timeRange: string;
  evidence: string;
  causalReason: string;
  confidence?: number;
}

export interface TvcCreativeContract {
  brandProposition: string;
  visualMotif: string;
  productRevealBeat: string;
  proofBeat: string;
  brandPayoffBeat: string;
  audioArc: string;
  ctaPolicy: 'required' | 'optional' | 'none';
  noCtaReason: string;
}

export interface TempoBeat {
  startSecond: number;
  endSecond: number;
  tempo: '快' | '中' | '慢';
  intensity: '轻' | '中' | '强';
  informationDensity: '低' | '中' | '高';
  pauseAfter?: '无' | '短停顿' | '明显停顿';
  motionFunction: '钩子' | '动作推进' | '证据揭示' | '结果收束' | '品牌停留' | '连续展示';
}

export interface TempoPlan {
  curve: TempoBeat['tempo'][];
  beats: TempoBeat[];
  fastMoment?: string;
  proofPause?: string;
  closeMoment?: string;
}

export interface VideoDirection {
  id: string;
  label: string;
  modelHint: string;
  goal: string;
  audience: string;
  narrativeArc: string[];
  shotCountRange: [number, number];
  staticFrameRules: string[];
  motionRules: string[];
  cameraPlan: string;
  motionPlan: string;
  lightingPlan: string;
  rhythmPlan: string;
  scenePlan: string;
  productLocks: string[];
  avoidRules: string[];
  qualityBar: string[];
  modelRoutingPreference: string[];
  finalPrompt: string;
  adCopy: string;
  backgroundAudio: string;
  // Added by parsing or by the page.
  storyboardContract?: StoryboardContract;
  semanticEvidence?: SemanticEvidence[];
  tvcCreativeContract?: TvcCreativeContract;
  tempoPlan?: TempoPlan;
  storyPlan?: string;
  valueHook?: string;
  valueProof?: string;
  experiencePayoff?: string;
  sharingPayoff?: string;
  globalTtsScript?: string;
  globalTtsStyle?: string;
  globalMusicDesc?: string;
  musicTitle?: string;
  musicMode?: 'inspiration' | 'lyrics';
  musicInstrumental?: boolean;
  musicStyleDesc?: string;
  globalMusicLyrics?: string;
  enabled?: boolean;
  ttsVoiceId?: string;
  ttsEmotion?: string;
  ttsSpeed?: number;
  ttsPitch?: number;
  globalAudioUrl?: string;
  globalMusicUrl?: string;
  useGlobalTtsInCompose?: boolean;
  useGlobalMusicInCompose?: boolean;
}

export interface DirectorModeRecord {
  mode: DirectorMode;
  priority: number;
  evidenceFromImages: string[];
  proofGoal: string;
  safeMotionBoundary: string;
}

export interface ProofStrategy {
  primaryMode?: DirectorMode;
  supportingModes: DirectorMode[];
  purchaseQuestion: string;
  visibleProof: string;
  unsupportedClaims: string[];
}

export interface FrameBeat {
  startSecond: number;
  endSecond: number;
  fromState: string;
  triggerAction: string;
  cameraAction: string;
  cutReason: string;
  visualFocus: string;
  visibleEvidence: string;
  toState: string;
}

export interface FrameContract {
  startState: string;
  beats: FrameBeat[];
  endState: string;
  nextShotHandoff?: {
    anchorType: 'action' | 'visual' | 'sound' | 'emotion' | 'theme';
    anchorDescription: string;
    handoffPurpose: string;
  };
}

export interface PersonaPolicy {
  storyboardRequirement: 'required' | 'optional';
  identityUsage: 'exact' | 'forbidden';
  styleTransferAllowed: boolean;
  commercialUseRisks: string[];
}

export interface ShotTimeline {
  start: string;
  end: string;
  duration: string;
  transition: string;
}

export interface StoryboardShot {
  id: string;
  index: number;
  title: string;
  duration: string;
  shotType: string;
  shotTarget: string;
  modelHint: string;
  selected: boolean;
  status: string;
  previewFrameDescription: string;
  staticPrompt: string;
  motionPrompt: string;
  ttsText: string;
  backgroundAudio: string;
  timelineRoles: TimelineRole[];
  directorModes: DirectorModeRecord[];
  isWearable: boolean;
  categoryGroup: CategoryGroup;
  proofStrategy?: ProofStrategy;
  frameContract?: FrameContract;
  tempoPlan?: TempoPlan;
  categoryStrategy: string;
  visualStyleStrategy: string;
  lightingStrategy: string;
  cameraStrategy: string;
  rhythmStrategy: string;
  audioStrategy: string;
  drawingModelStrategy: string;
  videoModelStrategy: string;
  timelineStrategy: string;
  globalAudioMaster: string;
  timeline: ShotTimeline;
  modelRouting: { shotClass: ShotClass; reason: string };
  qualitySummary: string;
  directionGoal?: string;
  referenceShotMapping?: Record<string, unknown>;
  personaPolicy?: PersonaPolicy;
}

/** An issue that a storyboard check reports; the page shows it and goes on. */
export interface StoryboardIssue {
  code: string;
  message: string;
  directionId?: string;
  directionLabel?: string;
  shotId?: string;
  source?: string;
}
