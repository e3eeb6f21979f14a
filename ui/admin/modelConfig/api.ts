// The model-config pages' service calls beyond the plain list and record ones of adminApi.
import { adminApi } from '@core/service/api/admin';

type Rec = Record<string, any>;

/** Probes a model from its address, key and name; the service answers what it found and suggests. */
export const probeModel = (v: Rec, modelTypeHint?: string) =>
  adminApi.autoConfigureModel({
    base_url: v.base_url,
    api_key: v.api_key,
    model_name: v.model_name,
    api_endpoint: v.api_endpoint || undefined,
    model_type_hint: modelTypeHint || undefined,
  });
