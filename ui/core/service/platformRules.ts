// The platform-rule check of an output size.
import { apiClient } from './apiClient';

export interface PlatformRuleParams {
  width: number;
  height: number;
  rule_type: 'main_image' | 'detail_page';
}

/** An empty `reasons` list means the size satisfies the platform's rules. */
export async function validatePlatformRules(params: PlatformRuleParams): Promise<{ reasons: string[] }> {
  const reply = await apiClient.get('/platform-rules/validate', {
    params: { width: params.width, height: params.height, rule_type: params.rule_type },
  });
  return { ...reply, reasons: Array.isArray(reply?.reasons) ? reply.reasons : [] };
}
