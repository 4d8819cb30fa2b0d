import { createServer } from 'node:http'
import { listenOnLoopback } from './listen.mjs'

const STACKS = [
  { title: 'Senior Unity Gameplay Programmer', text: 'Build combat systems in Unity and C# for a mobile RPG.', location: 'Remote' },
  { title: 'Unreal Engine Tools Programmer', text: 'Extend Unreal Engine 5 editor tools in C++ for our AAA console shooter.', location: 'Montréal, Canada' },
  { title: 'Junior Level Designer', text: 'Block out levels for a PC and Xbox adventure game.', location: 'Berlin, Germany' },
  { title: 'Technical Artist', text: 'Shaders and pipelines in Houdini for a VR puzzle title.', location: 'Lyon, France' },
  { title: 'Lead Network Engineer', text: 'Own rollback netcode for a competitive fighting game on PlayStation.', location: 'Remote' },
]

/** `count` postings in the Greenhouse job-board shape, varied enough to filter on. */
export function greenhousePostings(count, { prefix = '' } = {}) {
  return Array.from({ length: count }, (_, index) => {
    const stack = STACKS[index % STACKS.length]
    return {
      id: 1000 + index,
      title: `${prefix}${stack.title} ${index + 1}`,
      location: { name: stack.location },
      content: `<p>${stack.text}</p><ul><li>Ships games</li></ul>`,
      absolute_url: `https://jobs.example.invalid/${1000 + index}`,
      updated_at: new Date(Date.UTC(2026, 0, 1 + (index % 28))).toISOString(),
      departments: [{ name: 'Engineering' }],
    }
  })
}

/**
 * A loopback stand-in for the Greenhouse public job-board service: GET
 * /v1/boards/{board}/jobs answers the board's postings; unknown boards are 404.
 */
export async function startFakeJobBoard(boards) {
  const requests = []
  const server = createServer((request, response) => {
    requests.push(`${request.method} ${request.url}`)
    const match = /^\/v1\/boards\/([^/]+)\/jobs/.exec(new URL(request.url, 'http://localhost').pathname)
    const jobs = match ? boards[decodeURIComponent(match[1])] : undefined
    response.writeHead(jobs ? 200 : 404, { 'content-type': 'application/json' })
    response.end(JSON.stringify(jobs ? { jobs } : { error: 'not found' }))
  })
  const port = await listenOnLoopback(server)
  return {
    baseUrl: `http://127.0.0.1:${port}`,
    requests,
    stop: () => new Promise((resolveClose) => server.close(resolveClose)),
  }
}
