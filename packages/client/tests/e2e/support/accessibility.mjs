import AxeBuilder from '@axe-core/playwright'

const SERIOUS = new Set(['serious', 'critical'])

/**
 * The serious and critical axe violations of the page, one line each. Entry
 * animations (not endless or scroll-driven ones) are awaited first: half-faded text would read as low contrast.
 */
export async function seriousViolations(page) {
  await page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        // Endless and scroll-driven animations (an open dialog's page-scroll marker) never finish.
        .filter((animation) => animation.effect?.getComputedTiming().iterations !== Infinity && animation.timeline instanceof DocumentTimeline)
        .map((animation) => animation.finished.catch(() => {})),
    ),
  )
  const results = await new AxeBuilder({ page }).analyze()
  return results.violations
    .filter((violation) => SERIOUS.has(violation.impact))
    .map((violation) => `${violation.id}: ${violation.nodes.map((node) => node.target.join(' ')).join(', ')}`)
}
