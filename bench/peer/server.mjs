#!/usr/bin/env node
// A plain Node peer of the local API server, for `make bench` only: node:http and
// better-sqlite3 read the same workspace file and answer GET /api/settings, GET /api/search
// and GET /api/jobs with the same JSON, behind the same bearer-key check (SHA-256 of the key
// against the stored hashes, compared in constant time). Statements are prepared once.
//
// Usage: KOR_DATA_DIR=<data dir> PORT=<port, 0 for any> node bench/peer/server.mjs
import { createHash, timingSafeEqual } from 'node:crypto'
import http from 'node:http'
import { join } from 'node:path'
import Database from 'better-sqlite3'

const db = new Database(join(process.env.KOR_DATA_DIR, 'korvane.db'), { fileMustExist: true })
db.pragma('journal_mode = WAL')
db.pragma('busy_timeout = 10000')

const AI_PURPOSES = ['chat', 'interviewQuestions', 'interviewFeedback', 'resume', 'coverLetter',
  'emailResponse', 'jobMatch', 'scrapeEnrichment', 'automationFieldMapping']
const SECRET_FLAGS = [['geminiApiKey', 'hasGeminiKey'], ['openaiApiKey', 'hasOpenaiKey'],
  ['claudeApiKey', 'hasClaudeKey'], ['huggingfaceToken', 'hasHuggingfaceToken'],
  ['emailTransportPassword', 'hasEmailTransportPassword']]
// The columns after data, in the server's order; kinds as the server writes them.
const JOB_COLUMNS = [['id', 'text'], ['title', 'text'], ['company', 'text'], ['location', 'text'],
  ['remote', 'flag'], ['type', 'text'], ['experienceLevel', 'text'], ['studioType', 'text'],
  ['studioId', 'text'], ['source', 'text'], ['url', 'text'], ['contentHash', 'text'],
  ['postedDate', 'text'], ['createdAt', 'text'], ['updatedAt', 'text'],
  ['matchScore', 'whole'], ['breakdown', 'json'], ['matchSummary', 'text'], ['archivedAt', 'text']]

const statements = {
  keys: db.prepare('SELECT key_hash FROM api_keys WHERE revoked_at IS NULL').pluck(),
  settings: db.prepare("SELECT data, created_at, updated_at FROM settings WHERE id = 'default'"),
  secrets: db.prepare('SELECT name FROM secrets ORDER BY name').pluck(),
  search: db.prepare(`
SELECT d.type, d.record_id, s.title, s.subtitle,
       snippet(search_index, -1, '', '', '…', 16),
       bm25(search_index, 10.0, 4.0, 1.0) AS score,
       d.type = 'jobs' AND (SELECT archived_at IS NOT NULL FROM jobs WHERE id = d.record_id)
FROM search_index AS s JOIN search_documents AS d ON d.doc_id = s.rowid
WHERE search_index MATCH ?
ORDER BY score, d.doc_id
LIMIT ?`).raw(),
  jobs: db.prepare(`
SELECT j.data, j.id, j.title, j.company, j.location, j.remote, j.job_type, j.experience_level,
  j.studio_type, j.studio_id, j.source, j.url, j.content_hash, j.posted_date, j.created_at,
  j.updated_at, j.match_score, json_extract(j.match_details, '$.breakdown'),
  json_extract(j.match_details, '$.summary'), j.archived_at
FROM jobs j WHERE j.archived_at IS NULL ORDER BY j.posted_date DESC, j.id`).raw(),
}
const keyHashes = statements.keys.all().map((hash) => Buffer.from(hash))

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value)

// The server writes JSON objects with their keys in order (nlohmann's std::map).
function sorted(value) {
  if (Array.isArray(value)) return value.map(sorted)
  if (!isObject(value)) return value
  return Object.fromEntries(Object.keys(value).sort().map((key) => [key, sorted(value[key])]))
}

function authorized(request) {
  const header = request.headers.authorization ?? ''
  if (!header.startsWith('Bearer ')) return false
  const hash = Buffer.from(createHash('sha256').update(header.slice(7)).digest('hex'))
  let matched = false
  for (const active of keyHashes) matched = (active.length === hash.length && timingSafeEqual(active, hash)) || matched
  return matched
}

function settingsRecord() {
  const row = statements.settings.get()
  let data = {}
  if (row) {
    try {
      const parsed = JSON.parse(row.data)
      if (isObject(parsed)) data = parsed
    } catch {}
  }
  const record = {
    id: 'default', preferredProvider: 'local', theme: 'corporate', language: 'en-US',
    providerDiagnostics: {},
    notifications: { achievements: true, dailyChallenges: true, levelUp: true, jobAlerts: true },
  }
  for (const [key, value] of Object.entries(data)) {
    if (key === 'notifications' && isObject(value)) Object.assign(record.notifications, value)
    else record[key] = value
  }
  const storedRouting = isObject(data.aiRouting) ? data.aiRouting : {}
  record.aiRouting = Object.fromEntries(AI_PURPOSES.map((purpose) => [purpose,
    purpose in storedRouting ? storedRouting[purpose] : { provider: record.preferredProvider }]))
  const secrets = new Set(statements.secrets.all())
  for (const [field, flag] of SECRET_FLAGS) record[flag] = secrets.has(field)
  record.hasLocalKey = 'localModelEndpoint' in data
  if (row) {
    record.createdAt = row.created_at
    record.updatedAt = row.updated_at
  }
  return JSON.stringify(sorted(record))
}

function search(url) {
  const query = url.searchParams.get('q') ?? ''
  if (!/\S/.test(query)) return [400, JSON.stringify({ message: 'q is required' })]
  const limit = Number(url.searchParams.get('limit') ?? 20)
  const words = query.match(/[A-Za-z0-9\u0080-\uffff]+/g) ?? []
  const results = words.length === 0 ? [] : statements.search
    .all(words.map((word) => `"${word}"*`).join(' '), limit)
    .map(([type, id, title, subtitle, snippet, score, archived]) => ({
      ...(archived ? { archived: true } : {}), id, relevance: -score, snippet, subtitle, title, type,
    }))
  return [200, JSON.stringify({ query, results, total: results.length })]
}

function jobRecord(row) {
  let record = {}
  try {
    const parsed = JSON.parse(row[0])
    if (isObject(parsed)) record = parsed
  } catch {}
  JOB_COLUMNS.forEach(([name, kind], index) => {
    const value = row[index + 1]
    if (value === null) return
    if (kind === 'flag') record[name] = value !== 0
    else if (kind === 'whole') record[name] = Math.round(value)
    else if (kind === 'json') record[name] = JSON.parse(value)
    else record[name] = value
  })
  return record
}

function jobs() {
  return JSON.stringify({ jobs: statements.jobs.all().map(jobRecord) })
}

const server = http.createServer((request, response) => {
  const url = new URL(request.url, 'http://peer')
  let status = 200
  let body
  if (request.method !== 'GET') [status, body] = [405, '{"message":"Only GET is served"}']
  else if (!authorized(request)) [status, body] = [401, '{"message":"A valid API key is required"}']
  else if (url.pathname === '/api/settings') body = settingsRecord()
  else if (url.pathname === '/api/search') [status, body] = search(url)
  else if (url.pathname === '/api/jobs' && url.search === '') body = jobs()
  else [status, body] = [404, '{"message":"Not served by the peer"}']
  response.writeHead(status, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) })
  response.end(body)
})
server.listen(Number(process.env.PORT ?? 0), '127.0.0.1', () => {
  console.log(`peer listening on http://127.0.0.1:${server.address().port}`)
})
