/**
 * The first-run setup as a user does it, written against the small part of the
 * Playwright page API a window driver can also offer: goto, url, waitForURL,
 * and locator(css) with fill, click, waitFor and textContent.
 *
 * The local endpoint is tested on step 2 (the server allows that before the
 * first key exists) and checked again by "Open Workspace".
 *
 * Without `setupToken` nothing is typed on step 3: the desktop window comes with it
 * pre-filled, and the flow checks that it does.
 *
 * Returns the path the workspace opened on.
 */
export async function runSetupFlow(page, { appUrl, setupToken, localEndpoint, localModel = '', name = 'Ada Lovelace', role = 'Gameplay Programmer' }) {
  const pathIs = (expected) => (url) => new URL(url).pathname === expected
  await page.goto(`${appUrl}/`)
  await page.waitForURL(pathIs('/setup'))

  await page.locator('#setup-name').fill(name)
  await page.locator('#setup-role').fill(role)
  await page.locator('[data-setup-action="profile-next"]').click()

  await page.locator('#setup-local-endpoint').fill(localEndpoint)
  await page.locator('#setup-local-model').fill(localModel)
  await page.locator('[data-setup-action="test-local"]').click()
  await page.locator('#toast-container .alert-success').waitFor()
  await page.locator('[data-setup-action="ai-next"]').click()

  if (setupToken === undefined) {
    // The token arrives with the auth status, which a loaded machine may answer after a
    // quick user reaches step 3.
    const field = page.locator('#setup-auth-token')
    const deadline = Date.now() + 15000
    while (!(await field.inputValue())) {
      if (Date.now() > deadline) throw new Error('step 3 came without a setup token')
      await new Promise((resolve) => setTimeout(resolve, 100))
    }
  } else {
    await page.locator('#setup-auth-token').fill(setupToken)
  }
  await page.locator('[data-setup-action="complete"]').click()
  await page.waitForURL((url) => new URL(url).pathname !== '/setup')
  return { landedOn: new URL(page.url()).pathname }
}
