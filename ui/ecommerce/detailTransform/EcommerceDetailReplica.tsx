// "详情页-复刻": the detail-set workbench with the replica configuration.
import { DetailSetWorkbench } from './DetailSetWorkbench';
import { replicaConfig } from './config';

export default function EcommerceDetailReplica() {
  return <DetailSetWorkbench config={replicaConfig} />;
}
