// Every feature's manifest, in menu and route order. The entry module hands this list to the app
// (core/app/installedFeatures.ts); it is the one module that names a manifest of every room. A feature that lands
// adds its manifest here.
import type { FeatureManifest } from '@core/app/manifest';
import { homeManifest } from '@core/account/home/manifest';
import { accountSettingsManifest } from '@core/account/settings/manifest';
import { usageManifest } from '@core/account/usage/manifest';
import { clientUpdateManifest } from '@core/account/update/manifest';
import { shopsManifest } from '@core/account/shops/manifest';
import { signInManifest } from '@core/account/signIn/manifest';
import { mediaManifest } from '@media/manifest';
import { fusionManifest } from '@ecommerce/scenes/fusion/manifest';
import { buyerShowManifest } from '@ecommerce/scenes/buyerShow/manifest';
import { whiteBgManifest } from '@ecommerce/scenes/whiteBg/manifest';
import { tryOnManifest } from '@ecommerce/tryOn/manifest';
import { mainImageManifest } from '@ecommerce/mainImage/manifest';
import { expandManifest } from '@kit/tools/expand/manifest';
import { inpaintManifest } from '@kit/tools/inpaint/manifest';
import { imageAnalysisManifest } from '@kit/tools/imageAnalysis/manifest';
import { commercialAnalysisManifest } from '@kit/tools/commercialAnalysis/manifest';
import { modelConfigManifest } from '@admin/modelConfig/manifest';
import { adminTaskTypesManifest } from '@admin/taskTypes/manifest';
import { adminBillingRulesManifest } from '@admin/billingRules/manifest';
import { adminApiKeysManifest } from '@admin/apiKeys/manifest';
import { adminPointsManifest } from '@admin/points/manifest';
import { functionEntriesManifest } from '@admin/functionEntries/manifest';
import { adminAnnouncementsManifest } from '@admin/announcements/manifest';
import { adminPlansManifest } from '@admin/plans/manifest';
import { publishUpdateManifest } from '@admin/publishUpdate/manifest';
import { systemStatusManifest } from '@admin/systemStatus/manifest';
import { devManifest } from '@admin/dev/manifest';
import { templatesManifest } from '@admin/templates/manifest';
import { cropManifest } from '@kit/tools/crop/manifest';
import { colorAdjustManifest } from '@kit/tools/colorAdjust/manifest';
import { compareManifest } from '@kit/tools/compare/manifest';
import { detailTextManifest } from '@kit/tools/detailText/manifest';
import { galleryWhiteBgManifest } from '@kit/tools/whiteBg/manifest';
import { drawingHelpersManifest } from '@kit/drawing/manifest';
import { taskRecordsManifest } from '@tasks/records/manifest';
import { resultsManifest } from '@tasks/results/manifest';
import { workflowManifest } from '@tasks/workflow/manifest';
import { mainPosterManifest } from '@ecommerce/setPlanning/manifest';
import { superDetailManifest } from '@ecommerce/superDetail/manifest';
import { detailReplaceManifest, detailReplicaManifest } from '@ecommerce/detailTransform/manifest';
import { detailInspirationManifest } from '@ecommerce/inspiration/manifest';
import { placeholdersManifest } from '@tasks/placeholders/manifest';
import { modelLibraryManifest } from '@tasks/modelLibrary/manifest';
import { allPowerManifest } from '@drawing/allPower/manifest';
import { drawingEngineManifest } from '@drawing/engine/manifest';
import { postProcessManifest } from '@drawing/postProcessPage/manifest';
import { productVideoManifest } from '@video/productVideo/manifest';

export const FEATURES: readonly FeatureManifest[] = [
  signInManifest,
  shopsManifest,
  homeManifest,
  accountSettingsManifest,
  usageManifest,
  clientUpdateManifest,
  mediaManifest,
  fusionManifest,
  buyerShowManifest,
  whiteBgManifest,
  tryOnManifest,
  mainImageManifest,
  expandManifest,
  inpaintManifest,
  imageAnalysisManifest,
  commercialAnalysisManifest,
  modelConfigManifest,
  adminTaskTypesManifest,
  adminBillingRulesManifest,
  adminApiKeysManifest,
  adminPointsManifest,
  functionEntriesManifest,
  adminAnnouncementsManifest,
  adminPlansManifest,
  publishUpdateManifest,
  systemStatusManifest,
  devManifest,
  templatesManifest,
  cropManifest,
  colorAdjustManifest,
  compareManifest,
  detailTextManifest,
  galleryWhiteBgManifest,
  drawingHelpersManifest,
  taskRecordsManifest,
  resultsManifest,
  workflowManifest,
  placeholdersManifest,
  modelLibraryManifest,
  allPowerManifest,
  drawingEngineManifest,
  postProcessManifest,
  mainPosterManifest,
  superDetailManifest,
  detailReplicaManifest,
  detailReplaceManifest,
  detailInspirationManifest,
  productVideoManifest,
];
