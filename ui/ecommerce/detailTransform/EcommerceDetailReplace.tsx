// "详情页-替换": the detail-set workbench with the replace configuration.
import { DetailSetWorkbench } from './DetailSetWorkbench';
import { replaceConfig } from './config';

export default function EcommerceDetailReplace() {
  return <DetailSetWorkbench config={replaceConfig} />;
}
