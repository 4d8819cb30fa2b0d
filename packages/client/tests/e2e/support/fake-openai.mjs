import { createServer } from 'node:http'
import { listenOnLoopback } from './listen.mjs'

function readBody(request) {
  return new Promise((resolveBody) => {
    const parts = []
    request.on('data', (part) => parts.push(part))
    request.on('end', () => resolveBody(Buffer.concat(parts).toString('utf8')))
  })
}

/** Splits a reply into the pieces a streaming model sends (a few words each). */
function pieces(text) {
  return text.match(/\S+\s*|\s+/g) ?? [text]
}

/**
 * A loopback stand-in for a local OpenAI-compatible model server (Ollama's /v1):
 * it lists its models and answers chat completions — streamed as server-sent
 * events when asked — with what `reply` makes of the last user message.
 */
export async function startFakeOpenAi({ models = ['llama3.2'], reply = () => 'Ready.' } = {}) {
  const requests = []
  const server = createServer(async (request, response) => {
    requests.push(`${request.method} ${request.url}`)
    const send = (status, body) => {
      response.writeHead(status, { 'content-type': 'application/json' })
      response.end(JSON.stringify(body))
    }
    if (request.method === 'GET' && request.url === '/v1/models') {
      return send(200, { object: 'list', data: models.map((id) => ({ id, object: 'model', owned_by: 'local' })) })
    }
    if (request.method === 'POST' && request.url === '/v1/chat/completions') {
      const body = JSON.parse((await readBody(request)) || '{}')
      const last = [...(body.messages ?? [])].reverse().find((message) => message.role === 'user')
      const text = reply(last?.content ?? '', body)
      if (!body.stream) {
        return send(200, {
          id: 'chatcmpl-e2e',
          object: 'chat.completion',
          model: models[0],
          choices: [{ index: 0, message: { role: 'assistant', content: text }, finish_reason: 'stop' }],
          usage: { prompt_tokens: 12, completion_tokens: 4 },
        })
      }
      response.writeHead(200, { 'content-type': 'text/event-stream' })
      const event = (data) => response.write(`data: ${JSON.stringify(data)}\n\n`)
      for (const piece of pieces(text)) event({ model: models[0], choices: [{ index: 0, delta: { content: piece } }] })
      event({ model: models[0], choices: [{ index: 0, delta: {}, finish_reason: 'stop' }] })
      event({ model: models[0], choices: [], usage: { prompt_tokens: 12, completion_tokens: 4 } })
      response.end('data: [DONE]\n\n')
      return
    }
    send(404, { error: { message: 'not found' } })
  })
  const port = await listenOnLoopback(server)
  return {
    endpoint: `http://127.0.0.1:${port}/v1`,
    requests,
    stop: () => new Promise((resolveClose) => server.close(resolveClose)),
  }
}
