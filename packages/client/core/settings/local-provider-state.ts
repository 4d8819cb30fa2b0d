import { AI_PROVIDERS, DEFAULT_LOCAL_ENDPOINT, type DiagnosticCode } from './ai-providers'
import type { JsonProbe, ProviderDiagnostic } from './settings-record'

/** Outcome of a provider key test. */
export interface KeyTestResult {
  valid: boolean
  provider?: string
  diagnosticCode?: string
  message?: string
  availableModels: string[]
  selectedModel?: string
  jsonProbe?: JsonProbe
}

export interface LocalProviderState {
  endpoint: string
  configuredModel: string
  availableModels: string[]
  selectedModel: string
  diagnosticCode: DiagnosticCode | string
  message?: string
  isHealthy: boolean
}

export interface LocalProviderInputs {
  endpoint?: string
  modelName?: string
  /** A fresh test of the typed values; it goes before the stored diagnostic. */
  lastTest?: KeyTestResult
  diagnostic?: ProviderDiagnostic
}

function distinctNonBlank(values: (string | undefined)[]): string[] {
  const seen = new Set<string>()
  for (const value of values) if (value && value.trim() && !seen.has(value)) seen.add(value)
  return [...seen]
}

/** How the local model stands, from typed or stored values, a fresh test and the stored diagnostic. */
export function localProviderState(inputs: LocalProviderInputs): LocalProviderState {
  const { lastTest, diagnostic } = inputs
  const configuredModel = inputs.modelName?.trim() ?? ''
  const availableModels = distinctNonBlank([
    lastTest?.selectedModel,
    ...(lastTest?.availableModels ?? []),
    diagnostic?.selectedModel,
    ...(diagnostic?.availableModels ?? []),
    ...AI_PROVIDERS.local.modelHints,
  ])
  const testCode = lastTest ? (lastTest.valid ? 'healthy' : lastTest.diagnosticCode || 'error') : undefined
  const diagnosticCode = testCode ?? diagnostic?.code ?? 'unconfigured'
  return {
    endpoint: inputs.endpoint?.trim() || DEFAULT_LOCAL_ENDPOINT,
    configuredModel,
    availableModels,
    selectedModel: configuredModel || lastTest?.selectedModel || diagnostic?.selectedModel || availableModels[0] || '',
    diagnosticCode,
    message: lastTest?.message ?? diagnostic?.message,
    isHealthy: diagnosticCode === 'healthy',
  }
}
