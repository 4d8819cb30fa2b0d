import { readFileSync } from 'node:fs'
import { dirname, join, relative, resolve, sep } from 'node:path'
import { expect, test } from 'vitest'
import { CLIENT_ROOT, sourceFilesReachedFrom } from '../helpers/source-imports'

const FIRST_SCREEN_SHEET = join(CLIENT_ROOT, 'core/styles/first-screen.css')
// It brings the whole client's stylesheet; the screens that render inside it are styled by that.
const APP_LAYOUT = join(CLIENT_ROOT, 'core/shell/layouts/DefaultLayout.vue')
// The route table names every view lazily; the screens that render without the app layout are the entries.
const ROUTE_TABLE = join(CLIENT_ROOT, 'core/router/routes.ts')

/** The files and folders the sheet's `@source` rules scan, as absolute paths. */
function scannedSources(sheet: string): string[] {
  const text = readFileSync(sheet, 'utf8')
  return [...text.matchAll(/^@source\s+"([^"]+)";/gm)].map((match) => resolve(dirname(sheet), match[1]))
}

test('the first-screen stylesheet scans every file that can show before the app layout loads', () => {
  const sources = scannedSources(FIRST_SCREEN_SHEET)
  const reached = sourceFilesReachedFrom(['core/main.ts', 'core/setup/SetupView.vue', 'core/shell/AppErrorPage.vue'], {
    leaves: (file) => file === ROUTE_TABLE || file === APP_LAYOUT,
  })
  const unscanned = reached
    .filter((file) => file !== APP_LAYOUT)
    .filter((file) => !sources.some((source) => file === source || file.startsWith(source + sep)))
    .map((file) => relative(CLIENT_ROOT, file))
  expect(unscanned).toEqual([])
})
