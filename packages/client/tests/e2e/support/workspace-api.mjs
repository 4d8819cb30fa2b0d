/** The API key the page holds (cookie where the page can keep one, else local storage). */
export async function pageApiKey(page) {
  const key = await page.evaluate(() => {
    const cookie = document.cookie.split('; ').find((part) => part.startsWith('kor_api_key='))
    return cookie ? decodeURIComponent(cookie.slice('kor_api_key='.length)) : localStorage.getItem('kor_api_key')
  })
  if (!key) throw new Error('the page holds no API key')
  return key
}

/** A direct call to the real server with the page's key; the answer's JSON, or a thrown error. */
export async function callApi(baseUrl, key, method, path, body) {
  const response = await fetch(`${baseUrl}${path}`, {
    method,
    headers: { authorization: `Bearer ${key}`, ...(body === undefined ? {} : { 'content-type': 'application/json' }) },
    body: body === undefined ? undefined : JSON.stringify(body),
  })
  const text = await response.text()
  if (!response.ok) throw new Error(`${method} ${path} answered ${response.status}: ${text}`)
  return text ? JSON.parse(text) : undefined
}

const GAMING_PORTALS = ['hitmarker', 'grackle', 'workwithindies', 'remotegamejobs', 'gamesjobsdirect', 'pocketgamer']

/**
 * Points the server's Greenhouse source at a loopback board service and enables the
 * given boards; `providers` sets further job-provider fields (result limits…).
 */
export async function configureJobBoards(baseUrl, key, boardServiceUrl, boards, providers = {}) {
  const settings = await callApi(baseUrl, key, 'GET', '/api/settings')
  const automationSettings = settings.automationSettings ?? {}
  await callApi(baseUrl, key, 'PUT', '/api/settings', {
    automationSettings: {
      ...automationSettings,
      jobProviders: {
        ...(automationSettings.jobProviders ?? {}),
        ...providers,
        greenhouseApiBaseUrl: boardServiceUrl,
        greenhouseBoards: boards.map((board) => ({ ...board, enabled: true })),
        // The gaming portals are real sites (Hitmarker is on by default): a refresh here
        // reads the fake boards only.
        gamingPortals: GAMING_PORTALS.map((id) => ({ id, name: id, source: id, fallbackUrl: `https://${id}.invalid/jobs`, enabled: false })),
      },
    },
  })
}
