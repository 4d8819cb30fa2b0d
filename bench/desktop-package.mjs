// Package size (make bench): what `scripts/package` writes from this build — the app folder
// users get, each program in it, the Debian package and the debug information kept beside
// it — against the goal of 6 MB for the whole app folder. "Unstripped" is what the folder
// held before the programs were stripped.
// Run by bench/run with KORVANE_BUILD_DIR set to the benchmark build.

import { execFileSync } from 'node:child_process'
import { mkdirSync, mkdtempSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'

const root = join(import.meta.dirname, '..')
const build = process.env.KORVANE_BUILD_DIR
if (!build) throw new Error('KORVANE_BUILD_DIR is not set (bench/run sets it)')
const GOAL_BYTES = 6 * 1024 * 1024

function folderBytes(folder) {
  let total = 0
  for (const entry of readdirSync(folder, { withFileTypes: true, recursive: true })) {
    if (entry.isFile()) total += statSync(join(entry.parentPath, entry.name)).size
  }
  return total
}

const mb = (bytes) => (bytes / 1024 / 1024).toFixed(2)
const work = mkdtempSync(join(tmpdir(), 'korvane-package-bench-'))
try {
  const pkg = join(work, 'korvane')
  execFileSync(join(root, 'scripts', 'package'), [build, pkg], { stdio: 'ignore' })
  const programs = {
    korvane: ['packages/desktop/korvane', 'korvane'],
    'korvane-server': ['packages/server/korvane-server', 'gen/runtime/bin/korvane-server'],
    'korvane-runner': ['packages/server/korvane-runner', 'gen/runtime/bin/korvane-runner'],
    'korvane-documents.so': ['packages/server/korvane-documents.so', 'gen/runtime/bin/korvane-documents.so'],
  }
  const figures = {
    appFolderBytes: folderBytes(pkg),
    goalBytes: GOAL_BYTES,
    debBytes: statSync(join(work, 'korvane_0.1.0_amd64.deb')).size,
    debugInformationBytes: folderBytes(`${pkg}-debug`),
    programs: Object.fromEntries(
      Object.entries(programs).map(([name, [built, shipped]]) => [
        name,
        { unstrippedBytes: statSync(join(build, built)).size, shippedBytes: statSync(join(pkg, shipped)).size },
      ]),
    ),
  }
  const unstripped = Object.values(figures.programs).reduce((sum, p) => sum + p.unstrippedBytes, 0)
  console.log(`app folder (dist/korvane): ${mb(figures.appFolderBytes)} MB   goal ≤ ${mb(GOAL_BYTES)} MB   ${figures.appFolderBytes <= GOAL_BYTES ? 'met' : 'NOT MET'}`)
  console.log(`  the same programs unstripped: ${mb(unstripped)} MB`)
  for (const [name, p] of Object.entries(figures.programs)) {
    console.log(`  ${name}: ${mb(p.shippedBytes)} MB shipped (${mb(p.unstrippedBytes)} MB unstripped)`)
  }
  console.log(`Debian package: ${mb(figures.debBytes)} MB; debug information beside the package: ${mb(figures.debugInformationBytes)} MB`)
  mkdirSync(join(root, 'bench', 'results'), { recursive: true })
  writeFileSync(join(root, 'bench', 'results', 'desktop-package.json'), JSON.stringify(figures, null, 2) + '\n')
} finally {
  rmSync(work, { recursive: true, force: true })
}
