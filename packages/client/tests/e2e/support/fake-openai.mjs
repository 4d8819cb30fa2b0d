import { createServer } from 'node:http'
import { freePort } from './free-port.mjs'

/**
 * A loopback stand-in for a local OpenAI-compatible model server (Ollama's /v1):
 * it lists its models and answers chat completions with a fixed reply, or with what
 * `reply` makes of the parsed request body.
 */
export async function startFakeOpenAi({ models = ['llama3.2'], reply = () => 'Ready.' } = {}) {
  const port = await freePort()
  const requests = []
  const server = createServer((request, response) => {
    requests.push(`${request.method} ${request.url}`)
    const send = (status, body) => {
      response.writeHead(status, { 'content-type': 'application/json' })
      response.end(JSON.stringify(body))
    }
    if (request.method === 'GET' && request.url === '/v1/models') {
      return send(200, { object: 'list', data: models.map((id) => ({ id, object: 'model', owned_by: 'local' })) })
    }
    if (request.method === 'POST' && request.url === '/v1/chat/completions') {
      const chunks = []
      request.on('data', (chunk) => chunks.push(chunk))
      request.on('end', () => {
        let body = {}
        try {
          body = JSON.parse(Buffer.concat(chunks).toString('utf8'))
        } catch {
          // A request without a JSON body still gets the fixed reply.
        }
        send(200, {
          id: 'chatcmpl-e2e',
          object: 'chat.completion',
          model: models[0],
          choices: [{ index: 0, message: { role: 'assistant', content: reply(body) }, finish_reason: 'stop' }],
        })
      })
      return
    }
    send(404, { error: { message: 'not found' } })
  })
  await new Promise((resolveListen) => server.listen(port, '127.0.0.1', resolveListen))
  return {
    endpoint: `http://127.0.0.1:${port}/v1`,
    requests,
    stop: () => new Promise((resolveClose) => server.close(resolveClose)),
  }
}
