import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createApiClient } from '~/core/api/api-client'
import { runExportAction } from '~/core/api/export-action'
import { apiFetch, downloadFromApi, rawRequestUrl } from '~/core/api/raw-requests'
import { authenticatedSocketUrl } from '~/core/api/socket-url'
import { setStoredApiKey } from '~/core/auth/api-key-store'
import { createMemoryValues, usePersistedValuesForTesting } from '~/core/storage/persisted-values'

const DESKTOP = { apiBase: 'http://127.0.0.1:3000', requestUrl: 'korvane://localhost/resume' }

beforeEach(() => usePersistedValuesForTesting(createMemoryValues()))
afterEach(() => vi.unstubAllGlobals())

describe('raw request URLs', () => {
  it('go straight to the API origin from the desktop window', () => {
    expect(rawRequestUrl(DESKTOP, '/api/resumes/7/export?format=pdf')).toBe('http://127.0.0.1:3000/api/resumes/7/export?format=pdf')
  })

  it('stay page-relative when the API shares the page origin', () => {
    const devServer = { apiBase: '/', requestUrl: 'http://127.0.0.1:3001/resume' }
    expect(rawRequestUrl(devServer, '/api/resumes/7/export')).toBe('/api/resumes/7/export')
  })
})

describe('downloadFromApi', () => {
  it('sends the stored key and JSON body, and saves the file under its Content-Disposition name', async () => {
    setStoredApiKey('korvane_stored_key_1234')
    const fetchSpy = vi.fn(async () => new Response('PDF', { headers: { 'Content-Disposition': 'attachment; filename="cv.pdf"' } }))
    vi.stubGlobal('fetch', fetchSpy)
    const clicked: string[] = []
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this.download)
    })
    await downloadFromApi(DESKTOP, '/api/resumes/7/export', { method: 'POST', body: { format: 'pdf' } }, 'resume.pdf')
    const [url, init] = fetchSpy.mock.calls[0] as unknown as [string, RequestInit]
    const headers = new Headers(init.headers)
    expect(url).toBe('http://127.0.0.1:3000/api/resumes/7/export')
    expect(headers.get('authorization')).toBe('Bearer korvane_stored_key_1234')
    expect(headers.get('content-type')).toBe('application/json')
    expect(init.body).toBe('{"format":"pdf"}')
    expect(init.credentials).toBe('include')
    expect(clicked).toEqual(['cv.pdf'])
  })

  it('fails on an error status', async () => {
    vi.stubGlobal('fetch', async () => new Response('nope', { status: 404 }))
    await expect(downloadFromApi(DESKTOP, '/api/x', {}, 'x')).rejects.toThrow('Request failed with status 404')
    await expect(apiFetch(DESKTOP, '/api/x')).rejects.toThrow('Request failed with status 404')
  })
})

describe('runExportAction', () => {
  it('reports success and failure with toasts', async () => {
    const toast = { success: vi.fn(() => ''), error: vi.fn(() => '') }
    expect(await runExportAction({ exportFn: async () => 1, failMessage: 'Export failed', successMessage: 'Exported', toast })).toBe(true)
    const failed = await runExportAction({
      exportFn: async () => {
        throw new Error('Bearer abcdefghijklmnop rejected')
      },
      failMessage: 'Export failed',
      successMessage: 'Exported',
      toast,
    })
    expect(failed).toBe(false)
    expect(toast.success).toHaveBeenCalledWith('Exported')
    expect(toast.error).toHaveBeenCalledWith('[redacted] rejected')
  })
})

describe('authenticated socket URLs', () => {
  function apiAnswering(response: Response) {
    return createApiClient({ origin: 'http://127.0.0.1:3000', apiKey: () => 'k', onUnauthorized: () => undefined, fetch: async () => response })
  }

  it('carries a ticket from the server', async () => {
    const api = apiAnswering(new Response('{"ticket":"t/1","expiresInSeconds":30}', { headers: { 'content-type': 'application/json' } }))
    document.body.innerHTML = '<script id="kor-runtime-config" type="application/json">{"apiBase":"http://127.0.0.1:3000","wsBase":"ws://127.0.0.1:3000"}</script>'
    const result = await authenticatedSocketUrl(api, 'chat', 'korvane://localhost/ai/chat')
    expect(result).toEqual({ ok: true, url: 'ws://127.0.0.1:3000/api/ws/chat?ticket=t%2F1' })
  })

  it('gives the error when no ticket is issued', async () => {
    const api = apiAnswering(new Response('{"message":"A valid API key is required"}', { status: 401, headers: { 'content-type': 'application/json' } }))
    const result = await authenticatedSocketUrl(api, 'automation', 'korvane://localhost/')
    expect(result.ok).toBe(false)
  })
})
