// Bundle entry for the page-side end-to-end scenarios: injected into a browser page or the desktop host's
// web view, it offers each scenario under window.__ambermoorScenarios.
import { galleryBenchScenario, galleryScrollScenario } from './galleryBenchScenario';
import { kitScenario, resolutionScenario } from './kitScenario';
import { orientationScenario } from './orientationScenario';
import { projectFsScenario } from './projectFsScenario';

const scenarios = {
  galleryBenchScenario,
  galleryScrollScenario,
  kitScenario,
  orientationScenario,
  projectFsScenario,
  resolutionScenario,
};
(window as unknown as { __ambermoorScenarios: typeof scenarios }).__ambermoorScenarios = scenarios;
