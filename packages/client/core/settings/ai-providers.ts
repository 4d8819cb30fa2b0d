export const AI_PROVIDER_IDS = ['local', 'gemini', 'claude', 'openai', 'huggingface'] as const
export type AiProviderId = (typeof AI_PROVIDER_IDS)[number]

export const CLOUD_PROVIDER_IDS = ['gemini', 'claude', 'openai', 'huggingface'] as const
export type CloudProviderId = (typeof CLOUD_PROVIDER_IDS)[number]

export interface AiProviderEntry {
  id: AiProviderId
  /** Settings field the provider's credential is saved under. */
  credentialField: 'localModelEndpoint' | 'geminiApiKey' | 'claudeApiKey' | 'openaiApiKey' | 'huggingfaceToken'
  modelHints: readonly string[]
}

export const AI_PROVIDERS: Record<AiProviderId, AiProviderEntry> = {
  local: { id: 'local', credentialField: 'localModelEndpoint', modelHints: ['llama3.2', 'granite-code', 'mistral'] },
  gemini: {
    id: 'gemini',
    credentialField: 'geminiApiKey',
    modelHints: ['gemini-2.0-flash-exp', 'gemini-1.5-pro', 'gemini-1.5-flash'],
  },
  claude: {
    id: 'claude',
    credentialField: 'claudeApiKey',
    modelHints: ['claude-opus-5', 'claude-sonnet-5', 'claude-haiku-4-5-20251001'],
  },
  openai: { id: 'openai', credentialField: 'openaiApiKey', modelHints: ['gpt-4o', 'gpt-4o-mini', 'gpt-4-turbo'] },
  huggingface: {
    id: 'huggingface',
    credentialField: 'huggingfaceToken',
    modelHints: ['Qwen/Qwen2.5-7B-Instruct', 'mistralai/Mistral-7B-Instruct-v0.3', 'HuggingFaceTB/SmolLM3-3B'],
  },
}

export const DEFAULT_PROVIDER: AiProviderId = 'local'
export const DEFAULT_LOCAL_ENDPOINT = 'http://localhost:11434/v1'

export const AI_PURPOSES = [
  'chat',
  'interviewQuestions',
  'interviewFeedback',
  'resume',
  'coverLetter',
  'emailResponse',
  'jobMatch',
  'scrapeEnrichment',
  'automationFieldMapping',
] as const
export type AiPurpose = (typeof AI_PURPOSES)[number]

export const DIAGNOSTIC_CODES = [
  'healthy',
  'unconfigured',
  'unreachable',
  'empty-model-list',
  'invalid-model',
  'timeout',
  'error',
] as const
export type DiagnosticCode = (typeof DIAGNOSTIC_CODES)[number]

export function providerNameKey(id: AiProviderId): string {
  return `aiProviderCatalog.${id}.name`
}
